/*
 * Finds a message's handler by walking the maps from the object's own class down through each
 * Base, and runs the one bound to a command.
 */
#include "CmdTarget.h"

const MessageMap* CCmdTarget::GetMessageMap() const {
    // A null Base ends the chain, which stops FindEntry's walk.
    static const MessageMap map{nullptr, {}};
    return &map;
}

const MessageMapEntry* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->Base) {
        for (const MessageMapEntry& entry : map->Entries) {
            if (entry.Message != message) {
                continue;
            }
            if (message != WM_COMMAND || (entry.Code == code && entry.Id == id)) {
                return &entry;
            }
        }
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    const MessageMapEntry* entry = FindEntry(WM_COMMAND, code, id);
    if (entry == nullptr) {
        return false;
    }
    // A command entry that holds another handler form is not run and counts as unhandled.
    if (const auto* handler = std::get_if<VoidHandler>(&entry->Handler)) {
        (this->**handler)();
        return true;
    }
    return false;
}
