// The manifests built into both programs, read back with the system's XML
// reader (XmlLite) element by element, and what the system makes of
// Korvex.exe's: the dialog's window per-monitor-v2 aware, its buttons those of
// common controls 6.
#include "KorvexPath.h"
#include "RunningKorvex.h"
#include "WindowSearch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Element paths spell out the namespace URI in braces, as ReadElements writes them, so the
// prefixes a manifest happens to use play no part in a comparison.
const std::wstring kAsmV1 = L"{urn:schemas-microsoft-com:asm.v1}";
const std::wstring kAsmV3 = L"{urn:schemas-microsoft-com:asm.v3}";
const std::wstring kCompatibility = L"{urn:schemas-microsoft-com:compatibility.v1}";
const std::wstring kSettings2005 = L"{http://schemas.microsoft.com/SMI/2005/WindowsSettings}";
const std::wstring kSettings2016 = L"{http://schemas.microsoft.com/SMI/2016/WindowsSettings}";

// An element of the manifest: its path from the root, each step "{namespace}name".
struct Element {
    // Siblings of the same name share one path, since no index is kept; All therefore can find
    // several elements for a path.
    std::wstring Path;
    std::map<std::wstring, std::wstring> Attributes; // by local name
    // Only the text directly inside this element; a child's text goes to the child.
    std::wstring Text;
};

// The elements of an XML document in document order; nothing when the
// reader refuses it.
std::optional<std::vector<Element>> ReadElements(const std::vector<unsigned char>& xml) {
    using Create = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    const HMODULE library = LoadLibraryW(L"xmllite.dll");
    const auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(library, "CreateXmlReader")));
    IXmlReader* reader = nullptr;
    if (create == nullptr ||
        FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr))) {
        return std::nullopt;
    }
    // The stream holds its own copy of the bytes. A null stream makes wellFormed false below, so
    // the read loop is skipped and the result is nullopt.
    IStream* stream = SHCreateMemStream(xml.data(), static_cast<UINT>(xml.size()));
    std::vector<Element> elements;
    // Indices rather than pointers, because push_back on elements may move them all while their
    // parents are still open.
    std::vector<std::size_t> open; // indices of the elements not yet ended
    bool wellFormed = stream != nullptr && SUCCEEDED(reader->SetInput(stream));
    XmlNodeType type{};
    HRESULT read = S_OK;
    // Read gives S_OK for each node, S_FALSE at the end of the input and a failure code on broken
    // XML; the last value is judged after the loop.
    while (wellFormed && (read = reader->Read(&type)) == S_OK) {
        const WCHAR* text = nullptr;
        if (type == XmlNodeType_Element) {
            const WCHAR* space = nullptr;
            reader->GetNamespaceUri(&space, nullptr);
            reader->GetLocalName(&text, nullptr);
            Element element;
            // The parent's path is already complete, so one step is enough: inside "{a}x", a child
            // y of namespace b becomes "{a}x/{b}y". The root has no parent and starts without a
            // slash.
            element.Path = (open.empty() ? L"" : elements[open.back()].Path + L"/") + L"{" + space +
                           L"}" + text;
            // Asked before the move to the attributes, as the answer concerns the node the reader
            // stands on. An element written as <a/> brings no EndElement node, so pushing it onto
            // open would make later elements look like its children.
            const bool empty = reader->IsEmptyElement();
            for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK;
                 more = reader->MoveToNextAttribute()) {
                const WCHAR* value = nullptr;
                reader->GetNamespaceUri(&space, nullptr);
                reader->GetLocalName(&text, nullptr);
                reader->GetValue(&value, nullptr);
                // XmlLite reports xmlns declarations as attributes too. Leaving them out lets the
                // tests compare a whole attribute map with the expected one.
                if (std::wstring(space) != L"http://www.w3.org/2000/xmlns/") {
                    element.Attributes[text] = value;
                }
            }
            elements.push_back(element);
            if (!empty) {
                open.push_back(elements.size() - 1);
            }
        } else if (type == XmlNodeType_Text && !open.empty()) {
            // Appended rather than assigned, because one element's text can arrive as several
            // nodes, for instance around a comment. Indentation between elements comes as
            // whitespace nodes and is not collected.
            reader->GetValue(&text, nullptr);
            elements[open.back()].Text += text;
        } else if (type == XmlNodeType_EndElement && !open.empty()) {
            open.pop_back();
        }
    }
    // Only S_FALSE means that the document was read to its end; a failure code in the middle
    // discards the elements gathered so far.
    wellFormed = wellFormed && read == S_FALSE && open.empty();
    if (stream != nullptr) {
        stream->Release();
    }
    // The reader's code lives in the library, so it must be released before the library is
    // unloaded.
    reader->Release();
    FreeLibrary(library);
    return wellFormed ? std::optional(elements) : std::nullopt;
}

// The resource of type 24, id 1: what the loader reads before the program starts.
std::vector<unsigned char> ManifestOf(const std::wstring& program) {
    // Loaded as data, the program is mapped without running any of its code, and its resources can
    // still be found.
    const HMODULE module = LoadLibraryExW(
        program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        return {};
    }
    std::vector<unsigned char> bytes;
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const auto* data =
            static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
        // Copied before FreeLibrary, since the resource's pointer leads into the mapped module and
        // dies with it.
        bytes.assign(data, data + SizeofResource(module, found));
    }
    FreeLibrary(module);
    return bytes;
}

// The pointers lead into the caller's vector, in document order, and hold only while that vector
// lives unchanged.
std::vector<const Element*> All(const std::vector<Element>& elements, const std::wstring& path) {
    std::vector<const Element*> found;
    for (const Element& element : elements) {
        if (element.Path == path) {
            found.push_back(&element);
        }
    }
    return found;
}

// The element's text, or "(missing)" / "(twice)".
std::wstring TextAt(const std::vector<Element>& elements, const std::wstring& path) {
    const auto found = All(elements, path);
    return found.size() == 1 ? found.front()->Text : found.empty() ? L"(missing)" : L"(twice)";
}

// An absent or repeated element gives an empty map, which fails against any expected attributes.
// The map is returned by value, so callers may use [] on it: a missing attribute then reads as an
// empty string.
std::map<std::wstring, std::wstring> AttributesAt(const std::vector<Element>& elements,
                                                  const std::wstring& path) {
    const auto found = All(elements, path);
    return found.size() == 1 ? found.front()->Attributes : std::map<std::wstring, std::wstring>{};
}

// Whether the system tells a per-monitor-v2 window from a per-monitor one:
// Windows 10 from 1703 does; Wine 8 reads PerMonitorV2 from the manifest but
// keeps only "per monitor" on a window.
bool WindowsKeepV2() {
    // A window takes its awareness from its thread at creation, so the context is set before the
    // probe is made. The previous one is put back at the end, or later windows of this thread
    // would inherit v2.
    const DPI_AWARENESS_CONTEXT previous =
        SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HWND probe =
        CreateWindowW(L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const bool kept = AreDpiAwarenessContextsEqual(GetWindowDpiAwarenessContext(probe),
                                                   DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    DestroyWindow(probe);
    SetThreadDpiAwarenessContext(previous);
    return kept;
}

// These are built from the constants above during start-up, which works because globals of one
// source file are initialised in the order they are defined. kSettings ends in a slash, so a
// setting's "{namespace}name" is appended directly.
const std::wstring kAssembly = kAsmV1 + L"assembly";
const std::wstring kSettings =
    kAssembly + L"/" + kAsmV3 + L"application/" + kAsmV3 + L"windowsSettings/";

} // namespace

TEST(Manifest, BothProgramsRunAsInvokerOnEverySystemFromVistaWithLongPaths) {
    const std::vector<std::wstring> everySystem = {
        L"{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Vista
        L"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // 7
        L"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
        L"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
        L"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10 and 11
    };
    for (const std::wstring program : {L"Korvex.exe", L"korvex-cli.exe"}) {
        // Names the program in every failure of this round; the checks are the same for both.
        SCOPED_TRACE(testing::PrintToString(program));
        const std::vector<unsigned char> bytes = ManifestOf(ProgramBesideTests(program));
        ASSERT_FALSE(bytes.empty()) << "no resource 24, id 1";
        const auto elements = ReadElements(bytes);
        ASSERT_TRUE(elements) << "not well-formed XML";

        EXPECT_EQ(AttributesAt(*elements, kAssembly)[L"manifestVersion"], L"1.0");
        // The whole map is compared, so an extra attribute fails the test just as a wrong value
        // does.
        const auto level = AttributesAt(
            *elements, kAssembly + L"/" + kAsmV3 + L"trustInfo/" + kAsmV3 + L"security/" + kAsmV3 +
                           L"requestedPrivileges/" + kAsmV3 + L"requestedExecutionLevel");
        EXPECT_EQ(level, (std::map<std::wstring, std::wstring>{{L"level", L"asInvoker"},
                                                               {L"uiAccess", L"false"}}));
        std::vector<std::wstring> systems;
        for (const Element* os :
             All(*elements, kAssembly + L"/" + kCompatibility + L"compatibility/" + kCompatibility +
                                L"application/" + kCompatibility + L"supportedOS")) {
            // A supportedOS without an Id makes at() throw, which ends the test as failed.
            systems.push_back(os->Attributes.at(L"Id"));
        }
        // Compared as a list: a missing, additional or repeated system fails, and so does a
        // different order.
        EXPECT_EQ(systems, everySystem);
        EXPECT_EQ(TextAt(*elements, kSettings + kSettings2016 + L"longPathAware"), L"true");
    }
}

TEST(Manifest, KorvexExeAsksForCommonControls6AndPerMonitorV2) {
    const auto elements = ReadElements(ManifestOf(KorvexPath()));
    ASSERT_TRUE(elements);
    const std::map<std::wstring, std::wstring> commonControls = {
        {L"type", L"win32"},
        {L"name", L"Microsoft.Windows.Common-Controls"},
        {L"version", L"6.0.0.0"},
        {L"processorArchitecture", L"*"},
        {L"publicKeyToken", L"6595b64144ccf1df"},
        {L"language", L"*"},
    };
    // The path runs through dependency, so an assemblyIdentity directly under the root, naming the
    // program itself, is not mistaken for this one.
    EXPECT_EQ(AttributesAt(*elements, kAssembly + L"/" + kAsmV1 + L"dependency/" + kAsmV1 +
                                          L"dependentAssembly/" + kAsmV1 + L"assemblyIdentity"),
              commonControls);
    // The first value the system knows counts: v2 from Windows 10 1703, per
    // monitor on 1607.
    EXPECT_EQ(TextAt(*elements, kSettings + kSettings2016 + L"dpiAwareness"),
              L"PerMonitorV2, PerMonitor");
    // What systems before Windows 10 1607 read instead: per monitor on 8.1,
    // system-wide on Vista and 7.
    EXPECT_EQ(TextAt(*elements, kSettings + kSettings2005 + L"dpiAware"), L"true/pm");
}

TEST(Manifest, KorvexCliExeDrawsNothingSoAsksForNeitherStylesNorScale) {
    const auto elements = ReadElements(ManifestOf(ProgramBesideTests(L"korvex-cli.exe")));
    ASSERT_TRUE(elements);
    for (const Element& element : *elements) {
        // A search within the path, so anything nested below a dependency element is caught as
        // well.
        EXPECT_EQ(element.Path.find(L"dependency"), std::wstring::npos) << element.Path;
        // This also matches dpiAwareness, whose name begins with the same letters, so one check
        // covers the older and the newer setting.
        EXPECT_EQ(element.Path.find(L"dpiAware"), std::wstring::npos) << element.Path;
    }
}

// BCM_GETIDEALSIZE: answered by common controls 6's button alone.
TEST(Manifest, TheSystemGivesKorvexExeCommonControls6AndPerMonitorV2) {
    // Declared before korvex and so destroyed after it: the folder outlives the object that was
    // given its path.
    const TempFolder folder;
    RunningKorvex korvex(folder.Path());
    ASSERT_NE(korvex.Dialog(), nullptr);

    const DPI_AWARENESS_CONTEXT awareness = GetWindowDpiAwarenessContext(korvex.Dialog());
    // Per-monitor and per-monitor-v2 contexts both map to this value, so the check holds on
    // systems that keep only the former; the stricter comparison follows where WindowsKeepV2 says
    // it can succeed.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(awareness), DPI_AWARENESS_PER_MONITOR_AWARE);
    if (WindowsKeepV2()) {
        EXPECT_TRUE(
            AreDpiAwarenessContextsEqual(awareness, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    }

    const std::optional<SIZE> ideal = IdealSizeOf(korvex.Control(kStartButton));
    ASSERT_TRUE(ideal) << "the start button did not answer BCM_GETIDEALSIZE";
    EXPECT_GT(ideal->cx, 0);
    EXPECT_GT(ideal->cy, 0);

    // The message tells the two apart: this test program has no manifest,
    // and its own button stays silent.
    const HWND plain = CreateWindowW(L"Button", L"Plain", WS_POPUP | BS_PUSHBUTTON, 0, 0, 80, 20,
                                     nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    SIZE plainIdeal{};
    // A button that does not know the message leaves it to default handling, which returns 0.
    EXPECT_FALSE(SendMessageW(plain, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&plainIdeal)));
    DestroyWindow(plain);
}
