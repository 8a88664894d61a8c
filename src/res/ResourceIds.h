#pragma once
// The numbers of the program's resources: commands, menus and toolbars, dialogs, strings,
// bitmaps, icons, child windows and help contexts. Other components compare with them, so
// they never change.
#include "platform/WinTypes.h"

// ---- Menu, accelerators, document template, main toolbar and program icon
inline constexpr UINT IDR_MAINFRAME = 128;

// ---- Main toolbars, one per screen; the loaded one tells which screen is up
inline constexpr WORD IDR_PROTOCOL_TOOLBAR = 128;   // list of protocols (view mode 1)
inline constexpr WORD IDR_CLIENT_TOOLBAR = 130;     // list of clients (view mode 1)
inline constexpr WORD IDR_SUMMARY_TOOLBAR = 142;    // session summary (view mode 3)
inline constexpr WORD IDR_ONLINE_TOOLBAR = 143;     // on-line session (view mode 2)
inline constexpr WORD IDR_PROGRESS_TOOLBAR = 150;   // progress summary (view mode 4)
inline constexpr WORD IDR_QUESTION_TOOLBAR = 153;   // questionnaire results (view modes 5, 6)
inline constexpr WORD IDR_HREDIT_TOOLBAR = 155;     // heart-rate edit (view mode 7)
inline constexpr WORD IDR_STATISTICS_TOOLBAR = 156; // group statistics (view mode 8)

// ---- Screens: the modes of the view, one screen each
namespace ScreenModes {
inline constexpr int kListMode = 1;          // client / protocol list
inline constexpr int kOnlineMode = 2;        // on-line session
inline constexpr int kSummaryMode = 3;       // session summary
inline constexpr int kProgressMode = 4;      // progress summary
inline constexpr int kResultsMode = 5;       // questionnaire results
inline constexpr int kCheckListMode = 6;     // check-list form
inline constexpr int kHeartRateEditMode = 7; // heart-rate edit
inline constexpr int kStatisticsMode = 8;    // group statistics
} // namespace ScreenModes

// ---- Bitmaps and icons
inline constexpr UINT IDB_SPLASH = 103;
inline constexpr UINT IDB_RECORD_INDICATOR = 131; // 24 x 12, status pane 5 on the on-line screen
inline constexpr UINT IDB_PROFILE = 157;          // 150 x 150, the questionnaire pages' picture
inline constexpr UINT IDB_SPLASH_REGIONAL = 227;
// The page buttons of the multi-page windows, buttons 1 to 7: 12 x 13 pixels each, the
// button's number in black on silver inside a black frame.
inline constexpr UINT IDB_PAGE_BUTTON1 = 173;
inline constexpr UINT IDB_PAGE_BUTTON2 = 174;
inline constexpr UINT IDB_PAGE_BUTTON3 = 175;
inline constexpr UINT IDB_PAGE_BUTTON4 = 176;
inline constexpr UINT IDB_PAGE_BUTTON5 = 177;
inline constexpr UINT IDB_PAGE_BUTTON6 = 178;
inline constexpr UINT IDB_PAGE_BUTTON7 = 182;
inline constexpr UINT IDI_LIST_OTHER = 315; // in the list pane's image lists, used by no item
inline constexpr UINT IDI_LIST_CLIENT = 316;
inline constexpr UINT IDI_LIST_PROTOCOL = 318;
// The trial list of the Run Protocol dialog: small and large icons of a trial not yet
// stored, stored, and stored with no result.
inline constexpr UINT IDI_TRIAL_STORED_LARGE = 326;
inline constexpr UINT IDI_TRIAL_STORED = 327;
inline constexpr UINT IDI_TRIAL_PENDING = 328;
inline constexpr UINT IDI_TRIAL_PENDING_LARGE = 329;
inline constexpr UINT IDI_TRIAL_EMPTY = 330;
inline constexpr UINT IDI_TRIAL_EMPTY_LARGE = 331;

// ---- Commands: Mode menu and list screens
inline constexpr UINT ID_CLIENT_NEW = 32761;
inline constexpr UINT ID_CLIENT_EDIT = 32762;
inline constexpr UINT ID_CLIENT_DELETE = 32763;
inline constexpr UINT ID_MODE_RUN_SESSION = 32767;
inline constexpr UINT ID_MODE_SESSION_SUMMARY = 32768;
inline constexpr UINT ID_PROTOCOL_EDIT = 32770;
inline constexpr UINT ID_PROTOCOL_NEW = 32771;
inline constexpr UINT ID_PROTOCOL_DELETE = 32772;
inline constexpr UINT ID_TOOLBAR_EXIT = 32774;
inline constexpr UINT ID_MODE_PROGRESS_SUMMARY = 32775;
inline constexpr UINT ID_COMMAND_START_TRIAL = 32776;
inline constexpr UINT ID_COMMAND_STOP_TRIAL = 32778;
inline constexpr UINT ID_COMMAND_ZOOM = 32780;
inline constexpr UINT ID_COMMAND_ADJUST_SCALES = 32781;
inline constexpr UINT ID_MODE_BACK_TO_MAIN = 32790;
inline constexpr UINT ID_BACK_TO_MAIN = 32792;
inline constexpr UINT ID_VIEW_LEGEND = 32794;
inline constexpr UINT ID_VIEW_OPTIONS = 32800;
inline constexpr UINT ID_COLOR_BACKGROUND = 32801;
inline constexpr UINT ID_COLOR_LABEL_TEXT = 32802;
inline constexpr UINT ID_COLOR_PLOT_SURFACE = 32803;
inline constexpr UINT ID_MODE_PRINT_PREVIEW = 32804;
inline constexpr UINT ID_MODE_PRINT = 32805;
inline constexpr UINT ID_COLOR_PARAM_FIRST = 32806; // HRT .. Norm HF: 32806 .. 32818
inline constexpr UINT ID_COLOR_PARAM_LAST = 32818;
inline constexpr UINT ID_COLOR_TRIAL_FIRST = 32820; // trials 1 .. 10: 32820 .. 32829
inline constexpr UINT ID_COLOR_TRIAL_LAST = 32829;
inline constexpr UINT ID_VIEW_TRIAL_DIALOG = 32830;
inline constexpr UINT ID_QUESTIONNAIRE_INITIAL = 32831;
inline constexpr UINT ID_QUESTIONNAIRE_FINAL = 32832;
inline constexpr UINT ID_QUESTIONNAIRE_VIEW = 32833;
inline constexpr UINT ID_QUESTIONNAIRE_BACK = 32834;
inline constexpr UINT ID_QUESTIONNAIRE_INTERPRET = 32837;
inline constexpr UINT ID_SELECT_WINDOW = 32838;
inline constexpr UINT ID_SELECT_PAGE = 32839;
inline constexpr UINT ID_SELECT_TRIAL = 32840;
inline constexpr UINT ID_SELECT_PARAMETER = 32841;
inline constexpr UINT ID_VIEW_SIGNALS = 32844;
inline constexpr UINT ID_COMMAND_RESTART_TRIAL = 32845;
inline constexpr UINT ID_NEXT_SELECTION = 32846;
inline constexpr UINT ID_MODE_CLIENT = 32847;
inline constexpr UINT ID_MODE_PROTOCOL = 32848;
inline constexpr UINT ID_COLOR_POWER_SPECTRUM = 32876;
inline constexpr UINT ID_MODE_TRIAL_SUMMARY = 32909;
inline constexpr UINT ID_MODE_BACK_TO_RUN_SESSION = 32910;
inline constexpr UINT ID_CLIENT_FIND = 32915;
inline constexpr UINT ID_SESSION_MOVE = 32916;
inline constexpr UINT ID_VIEW_FILTER_PROTOCOLS = 32917;
inline constexpr UINT ID_VIEW_FILTER_CLIENTS = 32918;
inline constexpr UINT ID_VIEW_AMPLITUDE_SCALE = 32945;
inline constexpr UINT ID_VIEW_PARAMETER_SCALES = 32946;
inline constexpr UINT ID_VIEW_TIME_SCALE = 32947;
inline constexpr UINT ID_VIEW_PASSWORD = 32948;
inline constexpr UINT ID_MODE_FULL_COLOR_PRINT = 32949;
inline constexpr UINT ID_SESSION_PUT_FILE = 32950;
inline constexpr UINT ID_SESSION_PUT_DATABASE = 32952;
inline constexpr UINT ID_SESSION_GET_FILE = 32953;
inline constexpr UINT ID_SESSION_GET_DATABASE = 32954;
inline constexpr UINT ID_DATABASE_BACKUP = 32955;
inline constexpr UINT ID_DATABASE_RESTORE = 32956;
inline constexpr UINT ID_DATABASE_COMPACT = 32957;
inline constexpr UINT ID_SESSION_EXPORT_DATA = 32959;
inline constexpr UINT ID_MODE_EDIT_HR_DATA = 32961;
inline constexpr UINT ID_HREDIT_SAVE = 32962;
inline constexpr UINT ID_HREDIT_BACK = 32963;
inline constexpr UINT ID_COMMAND_EDIT_TRIAL_NOTES = 32967;
inline constexpr UINT ID_VIEW_DEVICE_PORT = 32968;
inline constexpr UINT ID_ONLINE_END_SESSION = 32969;
inline constexpr UINT ID_COMMAND_BREATH_PACER = 32972;
inline constexpr UINT ID_COMPACT_ECG_DATABASE = 32974;
inline constexpr UINT ID_COMMAND_EXPAND_TIME_SCALE = 32975;
inline constexpr UINT ID_COMMAND_DETECT_ARTIFACTS = 32976;
inline constexpr UINT ID_COMMAND_SHRINK_TIME_SCALE = 32977;
inline constexpr UINT ID_COMMAND_REMOVE_ARTIFACT_TAGS = 32978;
inline constexpr UINT ID_DATABASE_CREATE = 32981;
inline constexpr UINT ID_DATABASE_OPEN = 32982;
inline constexpr UINT ID_SESSION_GROUP_STATISTICS = 32983;
inline constexpr UINT ID_STATISTICS_BACK = 32984;
inline constexpr UINT ID_SESSION_IMPORT_ASCII = 32986;
inline constexpr UINT ID_SESSION_IMPORT_EXCEL = 32987;
inline constexpr UINT ID_SESSION_IMPORT_COMPLEX = 32988;
inline constexpr UINT ID_SESSION_CHECK_ECG = 32989;

// ---- Commands of the framework
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_PRINT_SETUP = 57606;
inline constexpr UINT ID_FILE_PRINT = 57607;
inline constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_HELP_FINDER = 57667;
inline constexpr UINT ID_CONTEXT_HELP = 57669;
inline constexpr UINT ID_HELP = 57670;
inline constexpr UINT ID_DEFAULT_HELP = 57671;
inline constexpr UINT ID_NEXT_PANE = 57680;
inline constexpr UINT ID_PREV_PANE = 57681;
inline constexpr UINT ID_VIEW_TOOLBAR = 59392;
inline constexpr UINT ID_VIEW_STATUS_BAR = 59393;

// ---- Status-bar indicators (panes 1 to 5 only carry these numbers)
inline constexpr UINT ID_SEPARATOR = 0;
inline constexpr UINT ID_INDICATOR_CAPS = 59137;
inline constexpr UINT ID_INDICATOR_NUM = 59138;
inline constexpr UINT ID_INDICATOR_SCRL = 59139;

// ---- Child windows (the resources give two windows 32843; windows are found by their
//      object names, never by these numbers)
inline constexpr UINT IDW_LIST = 32765;
inline constexpr UINT IDW_LIST_PANE = 32766;
inline constexpr UINT IDW_REVIEW = 32796;
inline constexpr UINT IDW_PROGRESS = 32797;
inline constexpr UINT IDW_TEST_RESULT = 32843;
inline constexpr UINT IDW_ECG_CHECK = 32843;
inline constexpr UINT IDW_ONLINE = 32881;
inline constexpr UINT IDW_STATISTICS = 335;
inline constexpr UINT IDW_ACQUISITION = 339;
inline constexpr UINT IDW_PRE_COMBO = 32934;
inline constexpr UINT IDW_POST_COMBO = 32935;
inline constexpr UINT IDW_PRE_POST_LABEL = 1092;
// The review and progress screens: the page windows of a multi-page window, its two
// caption combo boxes, the session charts' sliders (HR, GSR, TMP) and the trial table.
inline constexpr UINT IDW_SCREEN_PAGE = 32881;
inline constexpr UINT IDW_PARAM_COMBO = 32932;
inline constexpr UINT IDW_TRIAL_COMBO = 32933;
inline constexpr UINT IDW_HR_SLIDER = 1267;
inline constexpr UINT IDW_GSR_SLIDER = 1268;
inline constexpr UINT IDW_TMP_SLIDER = 1271;
inline constexpr UINT IDW_TRIAL_TABLE = 44444;
inline constexpr UINT IDW_CALIBRATION_BAR = 5111; // the bar of the calibration window
inline constexpr UINT IDW_PROGRESS_TABLE = 44444;

// ---- Dialogs
inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_PROTOCOL = 133;
inline constexpr UINT IDD_TRIAL_PROPERTIES = 141;
inline constexpr UINT IDD_LEGEND = 151;
inline constexpr UINT IDD_OPTIONS = 152;
inline constexpr UINT IDD_SIGNAL_SETTINGS = 154;
inline constexpr UINT IDD_SELECT_PROTOCOL = 158;
inline constexpr UINT IDD_SAVE_SESSION = 161;
inline constexpr UINT IDD_ADJUST_SCALES = 162;
inline constexpr UINT IDD_RUN_PROTOCOL = 164;
inline constexpr UINT IDD_VIEW_SESSION = 183;
inline constexpr UINT IDD_CLIENT_INFO = 184;
inline constexpr UINT IDD_QUEST_PAGE2 = 185;
inline constexpr UINT IDD_QUEST_PAGE = 186;
inline constexpr UINT IDD_QUEST_FINISH = 187;
inline constexpr UINT IDD_DB_CONVERT = 188;
inline constexpr UINT IDD_FIND_CLIENT = 190;
inline constexpr UINT IDD_MOVE_SESSION = 192;
inline constexpr UINT IDD_SCALE_SETTINGS = 194;
inline constexpr UINT IDD_PARAM_SCALE = 195;
inline constexpr UINT IDD_TIME_SCALE = 196;
inline constexpr UINT IDD_PASSWORD = 197;
inline constexpr UINT IDD_PROGRESS = 198;
inline constexpr UINT IDD_PUT_DATA = 199;
inline constexpr UINT IDD_GET_DATA = 200;
inline constexpr UINT IDD_END_SESSION = 201;
inline constexpr UINT IDD_EDIT_HR_DATA = 204;
inline constexpr UINT IDD_SAVE_EDITED = 205;
inline constexpr UINT IDD_TRIAL_NOTE = 207;
inline constexpr UINT IDD_CONFIGURE_ECG = 212;
inline constexpr UINT IDD_PROTOCOL_TRIAL = 213;
inline constexpr UINT IDD_IMPORT_ASCII = 217;
inline constexpr UINT IDD_IMPORT_COMPLEX = 218;
inline constexpr UINT IDD_ELECTRODE_NOTICE = 224;
// The print, print setup and colour pickers of the desktop, by the numbers of the
// common dialog templates.
inline constexpr UINT IDD_PRINT = 1538;
inline constexpr UINT IDD_PRINT_SETUP = 1539;
inline constexpr UINT IDD_COLOR = 10;
// Print preview has no template of its own.
inline constexpr UINT IDD_PRINT_PREVIEW = 57609;

// ---- Controls of the dialogs (names shared where the dialogs share a number and a role)
// AdjustScalesDlg (IDD_ADJUST_SCALES); Autoscale and Anchor also in ScaleSettingsDlg
inline constexpr int IDC_AUTOSCALE = 1118;
inline constexpr int IDC_ANCHOR = 1119;
inline constexpr int IDC_Y_RANGE_TEXT = 1123;
inline constexpr int IDC_Y_RANGE = 1122;
inline constexpr int IDC_Y_ORIGIN_TEXT = 1124;
inline constexpr int IDC_Y_ORIGIN = 1121;
inline constexpr int IDC_PREVIEW = 1129;
inline constexpr int IDC_X_RANGE_GROUP = 1131;
inline constexpr int IDC_TRIAL_SPAN = 1278;
inline constexpr int IDC_X_RANGE_TEXT = 1111;
inline constexpr int IDC_X_RANGE = 1113;
inline constexpr int IDC_X_ORIGIN_GROUP = 1133;
inline constexpr int IDC_X_ORIGIN = 1116;
inline constexpr int IDC_X_ORIGIN_TEXT = 1115;
inline constexpr int IDC_SAVE_AS_DEFAULT = 1257;
inline constexpr int IDC_SET_DEFAULTS = 1258;
inline constexpr int IDC_HALT = 1260;
// ScaleSettingsDlg (IDD_SCALE_SETTINGS)
inline constexpr int IDC_PARAMETER_NAME = 1106;
inline constexpr int IDC_DEFAULT_RANGE = 1107; // also in TimeScaleDlg
inline constexpr int IDC_SCALE_SELECTOR = 1108;
inline constexpr int IDC_OFFSET = 1109;
inline constexpr int IDC_OFFSET_SPIN = 1110;
inline constexpr int IDC_OFFSET_STEP = 1112;
inline constexpr int IDC_OFFSET_STEP_SPIN = 1114;
// ParamScaleDlg (IDD_PARAM_SCALE); the ranges also in TimeScaleDlg
inline constexpr int IDC_SCALE_MIN = 1117;
inline constexpr int IDC_SCALE_MAX = 1120;
inline constexpr int IDC_PARAMETER = 1252;
inline constexpr int IDC_RANGES = 1253;
inline constexpr int IDC_RANGES_SPIN = 1254;
inline constexpr int IDC_RANGE_NUMBER = 1255;
inline constexpr int IDC_RANGE_VALUE = 1256;
// AboutDlg (IDD_ABOUTBOX)
inline constexpr int IDC_RELEASE = 1318;
inline constexpr int IDC_EDITION = 1319;
// ClientInfoDlg (IDD_CLIENT_INFO)
inline constexpr int IDC_ALIAS = 1064;
inline constexpr int IDC_FIRST_NAME = 1067;
inline constexpr int IDC_LAST_NAME = 1159;
inline constexpr int IDC_BIRTHDAY = 1293;
inline constexpr int IDC_MALE = 1139;
inline constexpr int IDC_FEMALE = 1108;
inline constexpr int IDC_SINGLE = 1073;
inline constexpr int IDC_MARRIED = 1144;
inline constexpr int IDC_DIVORCED = 1145;
inline constexpr int IDC_WIDOWED = 1146;
inline constexpr int IDC_SPOUSE = 1132;
inline constexpr int IDC_PARENTS = 1151;
inline constexpr int IDC_STREET = 1125;
inline constexpr int IDC_CITY = 1134;
inline constexpr int IDC_STATE = 1135;
inline constexpr int IDC_ZIP = 1075;
inline constexpr int IDC_HOME_PHONE = 1128;
inline constexpr int IDC_WORK_PHONE = 1130;
inline constexpr int IDC_CHILDREN = 1147;
inline constexpr int IDC_REFERRED_BY = 1149;
// DbConvertDlg (IDD_DB_CONVERT)
inline constexpr int IDC_CONVERT_STATUS = 1088;
inline constexpr int IDC_CONVERT_PROGRESS = 1087;
// EndSessionDlg (IDD_END_SESSION)
inline constexpr int IDC_CHOICE = 1265;
// FindClientDlg (IDD_FIND_CLIENT)
inline constexpr int IDC_FIND_FIRST_NAME = 1096;
inline constexpr int IDC_FIND_LAST_NAME = 1097;
inline constexpr int IDC_FOUND = 1033;
inline constexpr int IDC_SEARCH = 1089;
// LegendDlg (IDD_LEGEND)
inline constexpr int IDC_LEGEND_LIST = 1033;
// OptionsDlg (IDD_OPTIONS)
inline constexpr int IDC_REAL_NAME = 1101;
inline constexpr int IDC_ALIAS_NAME = 1102;
inline constexpr int IDC_PULSE_SENSOR = 1084;
inline constexpr int IDC_ARDO = 1085;
inline constexpr int IDC_ACTIVE_ECG = 1315;
inline constexpr int IDC_PULSE_WAVE = 1051;
inline constexpr int IDC_BEMO = 1087;
inline constexpr int IDC_NO_DEVICE = 1086;
inline constexpr int IDC_BLUETOOTH = 1015;
inline constexpr int IDC_CIRRO = 1142;
inline constexpr int IDC_SENSOR_CHECK = 1036;
inline constexpr int IDC_PERMIT_FILTER = 1103;
inline constexpr int IDC_SHOW_LN = 1294;
inline constexpr int IDC_HR_SIM_FILE = 1034;
inline constexpr int IDC_PPG_SIM_FILE = 1039;
inline constexpr int IDC_ARTIFACTS = 1259;
inline constexpr int IDC_PASSWORD = 1262;
inline constexpr int IDC_AUTO_SEARCH = 1059;
inline constexpr int IDC_BT_PORT = 1323;
// PasswordDlg (IDD_PASSWORD)
inline constexpr int IDC_ENTER_LABEL = 1006;
inline constexpr int IDC_ENTER = 1009;
inline constexpr int IDC_CONFIRM_LABEL = 1011;
inline constexpr int IDC_CONFIRM = 1014;
// ProgressDlg (IDD_PROGRESS)
inline constexpr int IDC_PROGRESS_BAR = 1261;
// ProtocolDlg (IDD_PROTOCOL)
inline constexpr int IDC_NAME = 1016;
inline constexpr int IDC_5_MINUTES = 1273;
inline constexpr int IDC_10_MINUTES = 1276;
inline constexpr int IDC_OTHER = 1284;
inline constexpr int IDC_MINUTES = 1283;
inline constexpr int IDC_MINUTES_SPIN = 1281;
inline constexpr int IDC_TRIALS = 1018;
inline constexpr int IDC_QUESTIONNAIRE = 1027;
inline constexpr int IDC_ADD = 1050;
inline constexpr int IDC_INSERT = 1008;
inline constexpr int IDC_DELETE = 1019;
inline constexpr int IDC_PROPERTIES = 1013;
// ProtocolTrialDlg (IDD_PROTOCOL_TRIAL)
inline constexpr int IDC_PROTOCOLS = 1051;
inline constexpr int IDC_TRIAL = 1005;
// RunProtocolDlg (IDD_RUN_PROTOCOL)
inline constexpr int IDC_PREVIOUS = 1023;
inline constexpr int IDC_NEXT = 1024;
inline constexpr int IDC_START_TRIAL = 1025;
inline constexpr int IDC_STOP_SESSION = 1026;
inline constexpr int IDC_START = 1027;
inline constexpr int IDC_SUMMARY = 1095;
inline constexpr int IDC_NOTE = 1290;
// SaveEditedDlg (IDD_SAVE_EDITED)
inline constexpr int IDC_KEEP_EDITABLE = 1036;
// SaveSessionDlg (IDD_SAVE_SESSION)
inline constexpr int IDC_SAVE_CLIENT = 1005;
inline constexpr int IDC_NEW_CLIENT = 1055;
// SignalSettingsDlg (IDD_SIGNAL_SETTINGS)
inline constexpr int IDC_HRT_ENABLE = 1048;
inline constexpr int IDC_HRT_RATE = 1038;
inline constexpr int IDC_HRT_FILTER = 1041;
inline constexpr int IDC_GSR_ENABLE = 1042;
inline constexpr int IDC_GSR_RATE = 1043;
inline constexpr int IDC_GSR_FILTER = 1044;
inline constexpr int IDC_TMP_ENABLE = 1045;
inline constexpr int IDC_TMP_RATE = 1046;
inline constexpr int IDC_TMP_FILTER = 1047;
inline constexpr int IDC_SETUP_DIALOG = 1049;
// TrialPropDlg (IDD_TRIAL_PROPERTIES)
inline constexpr int IDC_DESCRIPTION = 1022;
// ViewSessionDlg (IDD_VIEW_SESSION)
inline constexpr int IDC_VIEW_CLIENT = 1052;
inline constexpr int IDC_VIEW_PROTOCOL = 1053;
inline constexpr int IDC_SESSIONS = 1033;
inline constexpr int IDC_EDITABLE = 1300;
inline constexpr int IDC_REMOVE = 32943;
inline constexpr int IDC_NEW_SESSION = 1296;
inline constexpr int IDC_REWRITE_TIME = 1036;
// EditHRDataDlg (IDD_EDIT_HR_DATA)
inline constexpr int IDC_HRDATA_CLIENT = 1285;
inline constexpr int IDC_HRDATA_PROTOCOL = 1053;
inline constexpr int IDC_HRDATA_TRIALS = 1287;
inline constexpr int IDC_HRDATA_REMOVE = 1289;
inline constexpr int IDC_HRDATA_SELECTED = 1316;
inline constexpr int IDC_HRDATA_TOTAL = 1317;
// TrialNoteDlg (IDD_TRIAL_NOTE); the note edit is IDC_NOTE, as in RunProtocolDlg
inline constexpr int IDC_NOTE_TRIAL = 1291;
// ImportAsciiDlg (IDD_IMPORT_ASCII)
inline constexpr int IDC_IMPORT_FILE_NAME = 1034;
inline constexpr int IDC_IMPORT_BROWSE = 1302;
inline constexpr int IDC_IMPORT_PROTOCOL = 1053;
inline constexpr int IDC_IMPORT_TRIAL = 1303;
inline constexpr int IDC_IMPORT_INTERVALS = 1324;
inline constexpr int IDC_IMPORT_PPG = 1326;
inline constexpr int IDC_IMPORT_ECG = 1327;
inline constexpr int IDC_IMPORT_SAMPLE_RATE = 1325;
inline constexpr int IDC_IMPORT_CLIENTS = 1304;
inline constexpr int IDC_IMPORT_SESSIONS = 1287;
inline constexpr int IDC_IMPORT_NEW_CLIENT = 1307;
inline constexpr int IDC_IMPORT = 1306;
inline constexpr int IDC_IMPORT_NEW_SESSION = 1308;
// ComplexImportDlg (IDD_IMPORT_COMPLEX)
inline constexpr int IDC_COMPLEX_DIRECTORY = 1310;
inline constexpr int IDC_COMPLEX_BROWSE = 1309;
inline constexpr int IDC_COMPLEX_PROTOCOL = 1053;
inline constexpr int IDC_COMPLEX_STATUS = 1313;
inline constexpr int IDC_COMPLEX_PROGRESS = 1087;
inline constexpr int IDC_COMPLEX_PRINT = 1321;
inline constexpr int IDC_COMPLEX_EXCEL = 1322;
inline constexpr int IDC_COMPLEX_STATUS2 = 1314;
inline constexpr int IDC_COMPLEX_IMPORT = 1312;
// PutDataDlg (IDD_PUT_DATA), GetDataDlg (IDD_GET_DATA) and MoveSessionDlg
// (IDD_MOVE_SESSION): the file, the source's client, protocol and sessions, the button
// that does the dialog's work; the Move dialog's destination lists.
inline constexpr int IDC_EXCHANGE_PATH = 1264;
inline constexpr int IDC_CHANGE_FILE = 1263;
inline constexpr int IDC_EXCHANGE_CLIENT = 1052;
inline constexpr int IDC_EXCHANGE_PROTOCOL = 1053;
inline constexpr int IDC_EXCHANGE_SESSIONS = 1033;
inline constexpr int IDC_SEND_EMAIL = 1299;
inline constexpr int IDC_EXCHANGE_RUN = 1100; // Put, Retrieve, Move session
inline constexpr int IDC_ADD_SESSION = 1050;
inline constexpr int IDC_DEST_CLIENT = 1057;
inline constexpr int IDC_DEST_PROTOCOL = 1060;
inline constexpr int IDC_DEST_SESSIONS = 1035;

// Questionnaire wizard: the first page (IDD_QUEST_PAGE2) and the last (IDD_QUEST_FINISH)
// share their five edits.
inline constexpr int IDC_ANS1 = 1077;
inline constexpr int IDC_ANS2 = 1165;
inline constexpr int IDC_ANS3 = 1171;
inline constexpr int IDC_ANS4 = 1079;
inline constexpr int IDC_ANS5 = 1176;
inline constexpr int IDC_ANS1_LABEL = 1160;
inline constexpr int IDC_ANS2_LABEL = 1163;
inline constexpr int IDC_ANS3_LABEL = 1168;
inline constexpr int IDC_STEP1 = IDC_ANS1;
inline constexpr int IDC_STEP2 = IDC_ANS2;
inline constexpr int IDC_STEP3 = IDC_ANS3;
inline constexpr int IDC_STEP4 = IDC_ANS4;
inline constexpr int IDC_STEP5 = IDC_ANS5;
// Question page (IDD_QUEST_PAGE)
inline constexpr int IDC_SECTION_TITLE = 1166;
inline constexpr int IDC_ITEM_TEXT = 1082;
inline constexpr int IDC_PROGRESS_TEXT = 1083;
inline constexpr int IDC_ANSWER_PROMPT = 1209;
// The scale buttons "1" to "10" in order.
inline constexpr int kScaleButtonIds[10] = { 1162, 1062, 1065, 1068, 1071, 1074, 1076, 1078, 1080, 1081 };
inline constexpr int IDC_FAVORITE1 = 1034;
inline constexpr int IDC_FAVORITE2 = 1037;
inline constexpr int IDC_FAVORITE3 = 1040;
inline constexpr int IDC_FOOD = 1089;
inline constexpr int IDC_ALCOHOL = 1090;
inline constexpr int IDC_DRUGS = 1091;
inline constexpr int IDC_TOBACCO = 1093;
// The buttons of a wizard.
inline constexpr int ID_WIZBACK = 0x3023;
inline constexpr int ID_WIZNEXT = 0x3024;
inline constexpr int ID_WIZFINISH = 0x3025;

// ---- Strings of the framework
inline constexpr UINT IDS_DOC_TEMPLATE = 128;
inline constexpr UINT IDS_APP_TITLE = 57344;
inline constexpr UINT IDS_IDLE_MESSAGE = 57345;
inline constexpr UINT IDS_HELP_MODE_MESSAGE = 57346;
inline constexpr UINT IDS_RANGE_ABOVE_MAX = 57347;
inline constexpr UINT IDS_RANGE_BELOW_MIN = 57348;

// ---- Message strings
inline constexpr UINT IDS_NON_STANDARD_TEST = 59394;
inline constexpr UINT IDS_PROTOCOL_SAVED_AS_NEW = 59396;
inline constexpr UINT IDS_ZERO_DATA_TRIALS = 59397;
inline constexpr UINT IDS_DELETE_CLIENT = 59399;
inline constexpr UINT IDS_DELETE_PROTOCOL = 59400;
inline constexpr UINT IDS_DELETE_SESSION = 59401;
inline constexpr UINT IDS_INVALID_PASSWORD = 59403;
inline constexpr UINT IDS_PROTOCOL_NOT_SELECTED = 59455;
inline constexpr UINT IDS_NO_SESSION_DATA = 59456;
// The five free-text questions of the questionnaire (Ans2, Ans3, Ans5, Ans4, Ans1).
inline constexpr UINT IDS_QUEST_DURATION = 59458;
inline constexpr UINT IDS_QUEST_DONE_SO_FAR = 59459;
inline constexpr UINT IDS_QUEST_SUD = 59460;
inline constexpr UINT IDS_QUEST_MEDICATIONS = 59461;
inline constexpr UINT IDS_QUEST_PROBLEM = 59462;
inline constexpr UINT IDS_SESSION_NOT_CHOSEN = 59463;
inline constexpr UINT IDS_COMPANY_NAME = 59467;
inline constexpr UINT IDS_CANNOT_DELETE_SESSION = 59479;
inline constexpr UINT IDS_NOT_SELECTED = 59481;
inline constexpr UINT IDS_TERMINATE_SESSION = 59482;
inline constexpr UINT IDS_SESSION_DELETED = 59487;
inline constexpr UINT IDS_NO_MEMORY = 59493;
inline constexpr UINT IDS_CANNOT_OPEN_DATABASE = 59494;
inline constexpr UINT IDS_USER_DELETED = 59498;
inline constexpr UINT IDS_CANNOT_DELETE_USER = 59499;
inline constexpr UINT IDS_DEVELOPER_ACCESS = 59511;
inline constexpr UINT IDS_USER_ACCESS = 59512;
inline constexpr UINT IDS_PASSWORD_MISMATCH = 59513;
inline constexpr UINT IDS_STOP_TRIAL = 59514;
inline constexpr UINT IDS_NO_AGE_OR_GENDER = 59515;

// ---- Help contexts
inline constexpr DWORD HID_BASE_COMMAND = 0x10000;  // + a command id
inline constexpr DWORD HID_BASE_RESOURCE = 0x20000; // + a resource id
inline constexpr DWORD HID_MAINFRAME = HID_BASE_RESOURCE + IDR_MAINFRAME;
inline constexpr DWORD HID_LIST_CLIENTS = 98302;
inline constexpr DWORD HID_RESULTS = 98379;
inline constexpr DWORD HID_REVIEW_PAGE1 = 98410;
inline constexpr DWORD HID_LIST_PROTOCOLS = 98413;
inline constexpr DWORD HID_PROGRESS_PAGE1 = 98416;
inline constexpr DWORD HID_PROGRESS_PAGE2 = 98418;
inline constexpr DWORD HID_REVIEW_PAGE2 = 98419;
inline constexpr DWORD HID_REVIEW_PAGE3 = 98420;
inline constexpr DWORD HID_REVIEW_PAGE4 = 98421;
inline constexpr DWORD HID_REVIEW_PAGE5 = 98422;
inline constexpr DWORD HID_CHECK_LIST = 98430;
inline constexpr DWORD HID_ONLINE = 98448;
// The panels of the on-line page, by their graphs.
inline constexpr DWORD HID_ONLINE_HR_TREND = 98423;
inline constexpr DWORD HID_ONLINE_SIGNAL = 98424;
inline constexpr DWORD HID_ONLINE_GSR_TREND = 98425;
inline constexpr DWORD HID_ONLINE_HR_DIAGRAM = 98426;
inline constexpr DWORD HID_ONLINE_HR_BAR = 98427;
inline constexpr DWORD HID_ONLINE_GSR_BAR = 98428;
inline constexpr DWORD HID_ONLINE_TMP_BAR = 98429;
inline constexpr DWORD HID_PRE_COMBO = 98470;
inline constexpr DWORD HID_POST_COMBO = 98471;
inline constexpr DWORD HID_REVIEW_REPORT = 98449;
inline constexpr DWORD HID_PROGRESS_REPORT = 98450;
// The review window itself (frame and buttons), a page button, the caption combo boxes.
inline constexpr DWORD HID_REVIEW_WINDOW = 98332;
inline constexpr DWORD HID_PAGE_BUTTON = 98472;
inline constexpr DWORD HID_PARAM_COMBO = 98468;
inline constexpr DWORD HID_TRIAL_COMBO = 98469;
// The progress window itself (frame and buttons), one of its page buttons.
inline constexpr DWORD HID_PROGRESS_WINDOW = 98333;
inline constexpr DWORD HID_PROGRESS_BUTTON = 98473;
// The graphs of the review screens: set A's four trends (98431 to 98434), set B's
// (98435 to 98438), LF Norm, HF Norm and the balance diagram (98439 to 98441), the HR,
// GSR and TMP charts (98442 to 98444).
inline constexpr DWORD HID_REVIEW_TREND_A = 98431;
inline constexpr DWORD HID_REVIEW_TREND_B = 98435;
inline constexpr DWORD HID_REVIEW_LF_NORM = 98439;
inline constexpr DWORD HID_REVIEW_HF_NORM = 98440;
inline constexpr DWORD HID_REVIEW_BALANCE = 98441;
inline constexpr DWORD HID_REVIEW_HR_CHART = 98442;
inline constexpr DWORD HID_REVIEW_GSR_CHART = 98443;
inline constexpr DWORD HID_REVIEW_TMP_CHART = 98444;

// HtmlHelp-style commands of CZelApp::WinHelp.
inline constexpr UINT HELP_CONTEXT = 1;
inline constexpr UINT HELP_FINDER = 11;
