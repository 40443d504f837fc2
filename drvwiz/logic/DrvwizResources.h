/* Resource and control ids of the driver wizard, shared by the resource script and the C++ code. */
#ifndef DRVWIZ_RESOURCES_H
#define DRVWIZ_RESOURCES_H

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_DRVWIZ_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_BANNER 131

#define IDC_INF_PATH 1000
#define IDC_HARDWARE_ID 1001
#define IDC_NEXT 1002
#define IDC_BACK 1003
#define IDC_BROWSE 1004

/* System-menu command of the about box; system commands keep their low four bits clear. */
#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif
