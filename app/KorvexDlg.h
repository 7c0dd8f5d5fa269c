#pragma once

#include "engine/JobReporter.h"
#include "framework/win/Dialog.h"
#include "framework/win/FileDropTarget.h"
#include "framework/win/ProgressCtrl.h"
#include "framework/win/String.h"

#include <memory>
#include <string>
#include <vector>

// The main dialog: progress bar, status field, the two task check boxes and
// the start button, whose command runs the batch over the chosen movies.
class CKorvexDlg : public CDialog {
  public:
    explicit CKorvexDlg(CWnd* pParent = nullptr);
    ~CKorvexDlg() override;

    HICON m_hIcon;
    CProgressCtrl m_Progress;
    CString m_Status;
    BOOL m_GetPictures; // 0 or 1 after an exchange: the option GetPictures
    BOOL m_GetSound;    // 0 or 1 after an exchange: the option GetSound

  protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    // The start command: asks for movies and takes them apart one after the
    // other, the start button disabled meanwhile. Failures of the job leave it
    // for the dialog's error box.
    void OnBnClickedOk();
    // Movies and folders dropped on the window (from Explorer or any file
    // manager): taken as a selection in the open-file dialog would be, a
    // folder standing for its movies as korvex-cli -r finds them, the outputs
    // beside each movie. No drop is taken while a run is under way.
    void OnDropFiles(HDROP drop);
    void OnDestroy();

  private:
    // Explorer's drags (OLE) reach OnDropFiles through it; older drops come
    // as WM_DROPFILES by themselves.
    std::unique_ptr<CFileDropTarget> m_dropTarget;

    // Reads the check boxes; false, after "Choose task!", when neither is
    // ticked.
    bool TasksChosen();

    // The run over movies once the task is checked and the start button held:
    // each taken apart in turn,
    // its outputs in the current folder (the open-file dialog left it at the
    // movies') or, with besideEach, in the movie's own folder. A movie
    // refused with goOnAfterRefusal[i] set (found in a dropped folder) is
    // counted in the status field and the run goes on; any other refusal
    // ends it with its box.
    void RunBatch(const std::vector<std::string>& movies, bool besideEach,
                  const std::vector<bool>& goOnAfterRefusal);
    // False, after a box that says so, when the outputs of some movie could
    // not be made in its folder (a locked card, a read-only folder).
    bool OutputFoldersOpen(const std::vector<std::string>& movies, bool besideEach);
};

// Shows the job's progress in the main dialog and lets the window handle one
// pending message per pass.
class DialogReporter : public JobReporter {
  public:
    explicit DialogReporter(CKorvexDlg& dialog) : m_dialog(dialog) {}

    void ReportPass(int percent, const std::string& statusText) override;

  private:
    CKorvexDlg& m_dialog;
};
