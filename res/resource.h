// Identifiers of the program's resources, shared by Korvex.rc and the code.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_KORVEX_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_PROGRESS 1000
#define IDC_STATUS 1001
#define IDC_GET_PICTURES 1002
#define IDC_GET_SOUND 1003

// System-menu command of the About item; the system keeps the low four bits.
#define IDM_ABOUTBOX 0x0010
