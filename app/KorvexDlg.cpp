#include "app/KorvexDlg.h"

#include "app/AboutDlg.h"
#include "engine/CountText.h"
#include "engine/CreationFailures.h"
#include "engine/ExtractFromMovie.h"
#include "framework/FileSystem.h"
#include "framework/FolderMovies.h"
#include "framework/FullPath.h"
#include "framework/PathParts.h"
#include "framework/WideText.h"
#include "framework/win/DataExchange.h"
#include "framework/win/FileDialog.h"
#include "framework/win/MessageBox.h"
#include "framework/win/PaintDC.h"
#include "framework/win/WinApp.h"
#include "jobs/MovieArguments.h"
#include "res/resource.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX && IDM_ABOUTBOX < 0xF000,
              "system-menu commands keep the low four bits free and stay below SC_SIZE");

// The open-file dialog's result: the folder and every chosen name, each ended
// by a 0, and one more 0 after the last name. A selection that needs more is
// given a larger buffer by the dialog itself.
constexpr DWORD kNameBufferSize = 2562;

constexpr DWORD kOpenFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT;
constexpr const char* kFilter = "MovFile (*.mov) | *.mov; |All (*.*) |*.*||";

// Holds the start button disabled for one run: the disabled button is what
// keeps a second run from starting inside this one, whose pump dispatches
// messages. Gives it back on every way out of the run, a failure of the job
// included, so that the user can go on in this dialog.
class StartButtonHeld {
  public:
    explicit StartButtonHeld(CWnd& dialog) : m_dialog(dialog) { Enable(FALSE); }
    // Whether a run holds the button now.
    static bool Held(CWnd& dialog) {
        const HWND button = ::GetDlgItem(dialog.m_hWnd, IDOK);
        return button != nullptr && !::IsWindowEnabled(button);
    }
    ~StartButtonHeld() { Enable(TRUE); }
    StartButtonHeld(const StartButtonHeld&) = delete;
    StartButtonHeld& operator=(const StartButtonHeld&) = delete;

  private:
    // The plain calls: nothing here may throw, least of all while a failure
    // unwinds.
    // The window takes drops exactly while the button may be pressed.
    void Enable(BOOL enable) {
        if (const HWND button = ::GetDlgItem(m_dialog.m_hWnd, IDOK)) {
            ::EnableWindow(button, enable);
        }
        ::DragAcceptFiles(m_dialog.m_hWnd, enable);
    }

    CWnd& m_dialog;
};

} // namespace

CKorvexDlg::CKorvexDlg(CWnd* pParent)
    : CDialog(IDD_KORVEX_DIALOG, pParent), m_Status(""), m_GetPictures(FALSE), m_GetSound(TRUE) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CKorvexDlg::~CKorvexDlg() = default;

const MessageMap* CKorvexDlg::GetMessageMap() const {
    static const MessageMapEntry entries[] = {
        MapMessage(WM_SYSCOMMAND, &CKorvexDlg::OnSysCommand),
        MapMessage(WM_PAINT, &CKorvexDlg::OnPaint),
        MapMessage(WM_QUERYDRAGICON, &CKorvexDlg::OnQueryDragIcon),
        MapMessage(WM_DROPFILES, &CKorvexDlg::OnDropFiles),
        MapMessage(WM_DESTROY, &CKorvexDlg::OnDestroy),
        MapControl(BN_CLICKED, IDOK, &CKorvexDlg::OnBnClickedOk),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

void CKorvexDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_Progress);
    DDX_Text(pDX, IDC_STATUS, m_Status);
    DDX_Check(pDX, IDC_GET_PICTURES, m_GetPictures);
    DDX_Check(pDX, IDC_GET_SOUND, m_GetSound);
}

BOOL CKorvexDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    ::DragAcceptFiles(m_hWnd, TRUE);
    m_dropTarget =
        std::make_unique<CFileDropTarget>(m_hWnd, [this] { return !StartButtonHeld::Held(*this); });
    return TRUE;
}

void CKorvexDlg::OnDestroy() {
    m_dropTarget.reset(); // the registration must go before the window
}

void CKorvexDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CKorvexDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect{};
    GetClientRect(&rect);
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CKorvexDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

bool CKorvexDlg::TasksChosen() {
    UpdateData(TRUE);
    if (m_GetPictures == 0 && m_GetSound == 0) {
        AfxMessageBox("Choose task!", MB_OK);
        return false;
    }
    return true;
}

void CKorvexDlg::OnBnClickedOk() {
    if (!TasksChosen()) {
        return;
    }

    // Held through the dialog too, so that no drop comes while it is open.
    const StartButtonHeld held(*this);

    CFileDialog dialog(TRUE, ".txt", nullptr, kOpenFlags, kFilter);
    std::vector<wchar_t> names(kNameBufferSize, L'\0');
    dialog.m_ofn.nMaxFile = kNameBufferSize;
    dialog.m_ofn.lpstrFile = names.data();

    if (dialog.DoModal() == IDCANCEL) {
        return;
    }

    std::vector<std::string> movies;
    POSITION position = dialog.GetStartPosition();
    while (position != nullptr) {
        movies.push_back(static_cast<const std::string&>(dialog.GetNextPathName(position)));
    }
    RunBatch(movies, false, std::vector<bool>(movies.size(), false));
}

void CKorvexDlg::OnDropFiles(HDROP drop) {
    // The drop's names are copied out and its memory given back at once,
    // before anything can fail.
    std::vector<std::string> dropped;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        dropped.push_back(Narrow(name));
    }
    ::DragFinish(drop);
    if (StartButtonHeld::Held(*this)) {
        return; // a run is under way: no drop joins it
    }

    if (!TasksChosen()) {
        return;
    }
    // Each item stands for what it stands for on korvex-cli -r's command line.
    std::vector<std::string> movies;
    std::vector<bool> throughFolder;
    std::vector<std::string> problems;
    for (const std::string& path : dropped) {
        MovieArgument expanded = ExpandMovieArgument(path, true);
        const bool folder = KindOfPath(path) == PathKind::Folder;
        for (FolderMovie& movie : expanded.Movies) {
            movies.push_back(std::move(movie.Path));
            throughFolder.push_back(folder);
        }
        for (const UnreadFolder& folder : expanded.Unread) {
            problems.push_back(folder.Reason + "; its movies are left out.");
        }
        if (!expanded.Problem.empty()) {
            problems.push_back(path + ": " + expanded.Problem);
        }
    }
    if (!problems.empty()) {
        std::string text = "Not everything dropped can be taken apart:";
        for (const std::string& problem : problems) {
            text += "\n" + problem;
        }
        AfxMessageBox(text.c_str(), MB_OK);
    }
    const StartButtonHeld held(*this);
    RunBatch(movies, true, throughFolder);
}

bool CKorvexDlg::OutputFoldersOpen(const std::vector<std::string>& movies, bool besideEach) {
    std::vector<std::string> closed;
    for (const std::string& movie : movies) {
        const std::string folder = besideEach ? FolderPart(movie) : std::string();
        if (std::find(closed.begin(), closed.end(), folder) == closed.end() &&
            !CanMakeFilesIn(folder)) {
            closed.push_back(folder);
        }
    }
    if (closed.empty()) {
        return true;
    }
    std::string text = "Nothing can be written beside these movies: the memory card is locked "
                       "or the folder is read-only. Unlock the card, or copy the movies to a "
                       "folder you can write in, and take them apart there.";
    for (const std::string& folder : closed) {
        text += "\n" + FullPath(folder.empty() ? "." : folder);
    }
    AfxMessageBox(text.c_str(), MB_OK);
    return false;
}

void CKorvexDlg::RunBatch(const std::vector<std::string>& movies, bool besideEach,
                          const std::vector<bool>& goOnAfterRefusal) {
    // Found before any movie is read, so that none is read in vain.
    if (!OutputFoldersOpen(movies, besideEach)) {
        return;
    }
    DialogReporter reporter(*this);
    std::size_t refused = 0;
    // Outputs that could not be created are skipped and the run goes on, but
    // the batch ends with one box that says so: never a silent "Done".
    CreationFailures notCreated;
    const auto warnOfNotCreated = [&notCreated] {
        if (notCreated.Any()) {
            AfxMessageBox(notCreated.Message(), MB_OK);
        }
    };
    for (std::size_t i = 0; i < movies.size(); ++i) {
        const std::string& moviePath = movies[i];
        ExtractionOptions options;
        options.GetPictures = m_GetPictures;
        options.GetSound = m_GetSound;
        JobSettings settings;
        if (besideEach) {
            settings.OutputFolder = FolderPart(moviePath);
        }
        JobSummary summary;
        const JobOutcome outcome =
            ExtractFromMovie(moviePath, options, reporter, settings, &summary);
        notCreated.Add(summary.NotCreated);

        if (outcome == JobOutcome::NotCameraMovie && goOnAfterRefusal[i]) {
            ++refused; // one file of a dropped folder: the rest of the drop goes on
            continue;
        }
        if (outcome == JobOutcome::NotCameraMovie) {
            AfxMessageBox(kNotCameraMovieMessage, MB_OK);
            warnOfNotCreated();
            return;
        }

        // Between files: the next one takes the options the boxes show now,
        // and starts with an empty status field and the bar at 0.
        UpdateData(TRUE);
        m_Status = "Done";
        m_Progress.SetPos(0);
        UpdateData(FALSE);
        m_Status.Empty();
        UpdateData(FALSE);
    }

    m_Status = "Done";
    if (refused > 0) {
        m_Status = ("Done; " + CountText(static_cast<long long>(refused), "file", "files") +
                    " refused: not a movie of OLYMPUS FE-150")
                       .c_str();
    }
    m_Progress.SetPos(0);
    UpdateData(FALSE);
    warnOfNotCreated();
}

void DialogReporter::ReportPass(int percent, const std::string& statusText) {
    m_dialog.m_Progress.SetPos(percent);
    m_dialog.m_Status = statusText;
    // Also sets the check boxes back to the options in force for the file.
    m_dialog.UpdateData(FALSE);

    // One pending message, of any window of the thread, without the dialog's
    // keyboard handling: the window stays responsive at the pace of the walk.
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
