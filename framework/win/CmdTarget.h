#pragma once

#include <windows.h>

#include <shellapi.h> // HDROP

#include <span>
#include <type_traits>
#include <variant>

class CCmdTarget;

// The handler forms a message map binds, each called with the message's
// arguments decoded.
using VoidHandler = void (CCmdTarget::*)();                   // commands, WM_PAINT
using SysCommandHandler = void (CCmdTarget::*)(UINT, LPARAM); // WM_SYSCOMMAND
using CursorHandler = HCURSOR (CCmdTarget::*)();              // WM_QUERYDRAGICON
using DropHandler = void (CCmdTarget::*)(HDROP);              // WM_DROPFILES
using MessageHandler = std::variant<VoidHandler, SysCommandHandler, CursorHandler, DropHandler>;

// One binding of a message map. A WM_COMMAND entry matches its notification
// code and control or command id; any other entry matches its message alone.
struct MessageMapEntry {
    UINT Message;
    UINT Code;
    UINT Id;
    MessageHandler Handler;
};

// A class's own entries, searched in order, then its base class's map.
struct MessageMap {
    const MessageMap* Base;
    std::span<const MessageMapEntry> Entries;
};

// Base of everything that receives messages or commands through a message map:
// windows and the application object.
class CCmdTarget {
  public:
    virtual ~CCmdTarget() = default;

    // The map of the object's own class; each class that binds handlers
    // overrides it and links its base class's map.
    virtual const MessageMap* GetMessageMap() const;

    // The first entry for the message in the map chain, most derived class
    // first; null when no class binds it.
    const MessageMapEntry* FindEntry(UINT message, UINT code, UINT id) const;

    // Runs the handler bound to the command; false when none is bound.
    bool OnCmdMsg(UINT id, UINT code);
};

// Entries for the maps; handler is a member of the class whose map holds the
// entry, or of one of its bases.
template <class T> MessageMapEntry MapMessage(UINT message, void (T::*handler)()) {
    static_assert(std::is_base_of_v<CCmdTarget, T>);
    return {message, 0, 0, static_cast<VoidHandler>(handler)};
}

template <class T> MessageMapEntry MapMessage(UINT message, void (T::*handler)(UINT, LPARAM)) {
    static_assert(std::is_base_of_v<CCmdTarget, T>);
    return {message, 0, 0, static_cast<SysCommandHandler>(handler)};
}

template <class T> MessageMapEntry MapMessage(UINT message, HCURSOR (T::*handler)()) {
    static_assert(std::is_base_of_v<CCmdTarget, T>);
    return {message, 0, 0, static_cast<CursorHandler>(handler)};
}

template <class T> MessageMapEntry MapMessage(UINT message, void (T::*handler)(HDROP)) {
    static_assert(std::is_base_of_v<CCmdTarget, T>);
    return {message, 0, 0, static_cast<DropHandler>(handler)};
}

// A notification of a control, such as BN_CLICKED of a button.
template <class T> MessageMapEntry MapControl(UINT code, UINT id, void (T::*handler)()) {
    static_assert(std::is_base_of_v<CCmdTarget, T>);
    return {WM_COMMAND, code, id, static_cast<VoidHandler>(handler)};
}

// A command from a menu, an accelerator or a button (notification code 0).
template <class T> MessageMapEntry MapCommand(UINT id, void (T::*handler)()) {
    return MapControl(0, id, handler);
}
