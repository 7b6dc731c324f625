/*
 * Holds the numbers that windows, views and the frame use to speak to each other: message ids,
 * view tags and command ids. A message works only when sender and handler use the same constant,
 * as when CWaitDlg registers a handler for one with OnMessage and sends another with SendMessage.
 * Two compile-time tests sort a view tag into leaf or container of the E-Mail Flow group by its
 * number alone. There is no state here, but other code relies on the values themselves, so
 * renumbering is not a local change.
 */
#pragma once
// The program's own window messages and the view tags that travel in them. Every class that
// sends or handles one of these follows this one table.

#include "platform/win/WinTypes.h"

constexpr UINT UWM_LOAD_REPORT = 400;
constexpr UINT UWM_TAB_CHANGED = 1175;
// CWaitDlg handles this just as it handles WM_CLOSE: it stops the animation and hides, and the
// dialog object stays usable for the next ShowModeless.
constexpr UINT UWM_CLOSE_WAIT = 1193;
constexpr UINT UWM_LOAD_TRAFFIC_SUMMARY = 1195;
constexpr UINT UWM_LOAD_TRAFFIC_DETAIL = 1196;
constexpr UINT UWM_FOLDER_NODE_OPEN = 1197;
constexpr UINT UWM_LOAD_FOLDER_TREE = 1198;
constexpr UINT UWM_LOAD_FOLDER_MESSAGES = 1199;
constexpr UINT UWM_CLEAR_REPORT_GRID = 1200;
constexpr UINT UWM_GRID_ROW_SELECTED = 1201;
constexpr UINT UWM_TOGGLE_GROUP_BY_BOX = 1202;
constexpr UINT UWM_RELOAD_REPORT = 1203;
// CWaitDlg::OnCancel sends this to its cancel target with both parameters 0, after disabling its
// button, so one showing of the dialog sends it at most once.
constexpr UINT UWM_CANCEL_WAIT = 1204;
constexpr UINT UWM_FILTER_CHANGED = 1205;
constexpr UINT UWM_GRID_CONTEXT_MENU = 1206;
constexpr UINT UWM_OPEN_ATTACHMENT = 1207;
constexpr UINT UWM_SAVE_ATTACHMENT = 1208;
constexpr UINT UWM_SELECT_REPORT_TAB = 1210;
constexpr UINT UWM_REFRESH_SCHEDULES = 1211;
constexpr UINT UWM_SAVE_REPORT = 1212;
constexpr UINT UWM_SAVE_REPORT_AS = 1213;
constexpr UINT UWM_SAVE_SCHEDULED_REPORT = 1214;
constexpr UINT UWM_SETUP_MESSAGE_LIST = 1215;
constexpr UINT UWM_PRINT_REPORT = 1219;
constexpr UINT UWM_PRINT_PREVIEW = 1220;
constexpr UINT UWM_CAPTION_DBLCLICK = 1221;
constexpr UINT UWM_FILTER_QUERY = 1223;
constexpr UINT UWM_TASK_LINK_CLICKED = 1224;
constexpr UINT UWM_RUN_SCHEDULED_REPORT = 1225;
constexpr UINT UWM_REFRESH_VIEW = 1226;
constexpr UINT UWM_SERVER_LIST_MENU = 1228;
constexpr UINT UWM_LAUNCH_REPORT = 1231;

// UWM_RELOAD_REPORT's WPARAM after a print preview closed: lay out again, run no query.
constexpr WPARAM RELOAD_AFTER_PREVIEW = 5;

// View tags. The top tabs use the character codes of '2' to '9' (55 names no view).
enum ViewTag : int {
    // Lies outside both tag tests below, so it counts as neither leaf nor container.
    TAG_NONE = -1,
    // E-Mail Flow leaves
    TAG_USERS_SENT = 1,
    TAG_USERS_RECEIVED = 2,
    TAG_USERS_INTERACTION = 3,
    TAG_SUBJECT_ALL = 4,
    TAG_TO_WITHIN_ORG = 9,
    TAG_TO_OUTSIDE_ORG = 10,
    TAG_FROM_WITHIN_ORG = 12,
    TAG_FROM_OUTSIDE_ORG = 13,
    TAG_DATE_SENT = 14,
    TAG_DATE_RECEIVED = 15,
    TAG_DATE_INTERACTION = 16,
    TAG_SIZE_SENT = 17,
    TAG_SIZE_RECEIVED = 18,
    TAG_SIZE_INTERACTION = 19,
    // E-Mail Flow containers
    TAG_CONTAINER_USERS = 30,
    TAG_CONTAINER_SUBJECT = 31,
    TAG_CONTAINER_TO = 33,
    TAG_CONTAINER_FROM = 34,
    TAG_CONTAINER_DATE = 35,
    TAG_CONTAINER_SIZE = 36,
    // top tabs
    TAG_EMAIL_FLOW = 50,
    TAG_MAILBOX_FOLDERS = 51,
    TAG_OWA_REPORTS = 52,
    TAG_SCHEDULE = 53,
    TAG_SETTINGS = 54,
    TAG_GENERAL_REPORTS = 56,
    TAG_DASH_VIEW = 57,
};

// The ranges repeat the enum's leaf values as plain numbers, so a new leaf tag must be added here
// too. The gaps are excluded: 10 and 12 are leaves, 11 is not.
constexpr bool IsEmailFlowLeafTag(int tag)
{
    return (tag >= 1 && tag <= 4) || tag == 9 || tag == 10 || (tag >= 12 && tag <= 19);
}
// 32 is no container tag, hence the split into 30, 31 and 33 to 36.
constexpr bool IsEmailFlowContainerTag(int tag)
{
    return tag == 30 || tag == 31 || (tag >= 33 && tag <= 36);
}

// Frame commands (menu 128).
constexpr UINT ID_ADD_EXCHANGE_SERVER = 32843;
constexpr UINT ID_SCAN_NOW = 32795;
constexpr UINT ID_SAVE_REPORT = 32814;
constexpr UINT ID_PRINT_PREVIEW_REPORT = 32818;
constexpr UINT ID_PRINT_REPORT = 32820;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_REFRESH = 32790;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_GROUP_BY_BOX = 32806;
constexpr UINT ID_FILTER = 32825;
// SetVisualManagerOfLook switches on these looks as literal numbers 210 to 218, so a change here
// must be made there as well.
constexpr UINT ID_VIEW_APPLOOK_FIRST = 210;
constexpr UINT ID_VIEW_APPLOOK_WIN_2000 = 210;
constexpr UINT ID_VIEW_APPLOOK_OFF_XP = 211;
constexpr UINT ID_VIEW_APPLOOK_WIN_XP = 212;
constexpr UINT ID_VIEW_APPLOOK_OFF_2003 = 213;
constexpr UINT ID_VIEW_APPLOOK_VS_2005 = 214;
constexpr UINT ID_VIEW_APPLOOK_2007_BLUE = 215;
constexpr UINT ID_VIEW_APPLOOK_2007_BLACK = 216;
// The order differs from CMyVisualManager2007::Style, where Aqua is 2 and Silver 3. Subtracting
// 215 from a command therefore does not give its style.
constexpr UINT ID_VIEW_APPLOOK_2007_SILVER = 217;
constexpr UINT ID_VIEW_APPLOOK_2007_AQUA = 218;
constexpr UINT ID_VIEW_APPLOOK_LAST = 218;
constexpr UINT ID_SCHEDULE = 32791;
constexpr UINT ID_DELETE_RECORDS = 32800;
constexpr UINT ID_MAIL_SERVER_SETTINGS = 32842;
constexpr UINT ID_HELP = 57670;
constexpr UINT ID_VISIT_HOMEPAGE = 32848;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_VIEW_CUSTOMIZE = 32787;
constexpr UINT ID_STATUS_LINK = 32849;
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
// Buttons of the main tab strip.
constexpr UINT ID_TAB_SAVE_REPORT = 3500;
constexpr UINT ID_TAB_PRINT_REPORT = 3501;
constexpr UINT ID_TAB_CHANGE_FILTER = 108;
