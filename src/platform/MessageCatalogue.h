// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue of registered messages. The registration strings are exact: other modules
// and peers register the same strings and must get the same message. Windows of one thread
// call one another through typed interfaces instead (the sensor window's hub and commands,
// ui/controls); what stays here crosses threads, reaches every window of a tree, or is what
// the pages and their controls ask one another.

#include "platform/Messages.h"

namespace ostrimo::platform {

// clang-format off
inline const QEvent::Type UWM_APPLY = RegisterMessage("UWM_APPLY-{FE02F955-0C44-43e1-9558-08582C49D4AC}");
inline const QEvent::Type UWM_CHANGE_APPLIED = RegisterMessage("UWM_CHANGE_APPLIED-{D2467FE9-60B6-47cc-AC2A-5F8D2AF1A607}");
inline const QEvent::Type UWM_CHANGE_MODIFIED_MARK_FLAG = RegisterMessage("UWM_CHANGE_MODIFIED_MARK_FLAG-{BB58A1EA-4138-4678-99FE-48D4372FADE8}");
inline const QEvent::Type UWM_CHECK_VALUE = RegisterMessage("UWM_CHECK_VALUE-{6FE8A4C0-AE33-11d4-A002-006067718D04}");
inline const QEvent::Type UWM_CLEAR_MODIFIED = RegisterMessage("UWM_CLEAR_MODIFIED-{943D42CC-514B-4fff-8311-3F828A5EE8E7}");
inline const QEvent::Type UWM_CLOSE_PORT = RegisterMessage("UWM_CLOSE_PORT-{583AE916-72C5-4c62-BBA2-7E1556CD9EE6}");
inline const QEvent::Type UWM_CONFIGURE_GRAPH_UI = RegisterMessage("UWM_CONFIGURE_GRAPH_UI-{5D75C132-E673-4da8-BAB5-270B0506919E}");
inline const QEvent::Type UWM_DOWNLOAD_COMPLETE = RegisterMessage("UWM_DOWNLOAD_COMPLETE-{6DB6E1D4-D1B0-44f8-BDAD-F8234BFF8EAB}");
inline const QEvent::Type UWM_ERROR = RegisterMessage("UWM_ERROR-{A8D9562D-12AE-47c4-BA11-8FCB5AB93BA6}");
inline const QEvent::Type UWM_FILAMENT_SWITCH = RegisterMessage("UWM_FILAMENT_SWITCH-{6299A29F-4E6C-4f5b-955F-4138C3137294}");
inline const QEvent::Type UWM_FORCE_START_SCAN = RegisterMessage("UWM_FORCE_START_SCAN-{B25B30A1-9328-46ba-B311-529332ABD681}");
inline const QEvent::Type UWM_GATHER_CONFIG = RegisterMessage("UWM_GATHER_CONFIG-{FB5BFD44-30D3-4a05-BC33-548245BFAA96}");
inline const QEvent::Type UWM_GET_MAX_SETUP_SIZE = RegisterMessage("UWM_GET_MAX_SETUP_SIZE-{DF292772-BBBB-44ec-97FB-C4E1237763CB}");
inline const QEvent::Type UWM_GET_MIN_SETUP_SIZE = RegisterMessage("UWM_GET_MIN_SETUP_SIZE-{DF776602-BBBB-44ec-97FB-C4E1237763CB}");
inline const QEvent::Type UWM_GET_PIRANI = RegisterMessage("UWM_GET_PIRANI-E7C77DE3_4F4F_4AA3_8AEA_AC20D6F170F9");
inline const QEvent::Type UWM_GRID_CHANGE = RegisterMessage("UWM_GRID_CHANGE-{C429CB2C-FE36-4cd2-B470-C78253D726EC}");
inline const QEvent::Type UWM_INITIAL_UPDATE = RegisterMessage("UWM_INITIAL_UPDATE-{8819340C-06A3-47c0-9EB2-835FFFAC3418}");
inline const QEvent::Type UWM_LOADFILE = RegisterMessage("UWM_LOADFILE-{0399B7FB-4BDD-4a8b-BCB8-11603A7027D4}");
inline const QEvent::Type UWM_LOG = RegisterMessage("UWM_LOG-{CBCBD209-97AB-436c-9C2F-29431CA632DF}");
inline const QEvent::Type UWM_MODELINFO = RegisterMessage("UWM_MODELINFO-{4939371C-2293-4264-8D3A-F7E5F4F84B35}");
inline const QEvent::Type UWM_MODESELECT_QUERY = RegisterMessage("UWM_MODESELECT_QUERY-{2410ACFE-CB27-4414-97F3-AAACA4FCD398}");
inline const QEvent::Type UWM_NEW_CONFIGURATION = RegisterMessage("UWM_NEW_CONFIGURATION-{F6EFF709-3CA8-402a-B857-5DA0328EE1B8}");
inline const QEvent::Type UWM_ONIDLE_REQUEST = RegisterMessage("UWM_ONIDLE_REQUEST-{5062A82C-D875-4065-94F5-4073965EB6E9}");
inline const QEvent::Type UWM_OPEN_PORT = RegisterMessage("UWM_OPEN_PORT-{583AE916-72C5-4c62-BBA2-7E1556CD9EE6}");
inline const QEvent::Type UWM_PACKET_SENT = RegisterMessage("UWM_PACKET_SENT-{60329F3C-2702-400b-90E6-C924638A0BFE}");
inline const QEvent::Type UWM_PORT_OPEN = RegisterMessage("UWM_PORT_OPEN-{583AE916-72C5-4c62-BBA2-7E1556CD9EE6}");
inline const QEvent::Type UWM_PRINT_PREVIEW = RegisterMessage("UWM_PRINT_PREVIEW-{B184F1D3-1B3A-496d-965D-EA543ABEDD81}");
inline const QEvent::Type UWM_PRINT_PREVIEW_ENDED = RegisterMessage("UWM_PRINT_PREVIEW_ENDED-{3C7A026C-D770-4dd9-8109-DC4EB5631CEF}");
inline const QEvent::Type UWM_PROGRESS_POS = RegisterMessage("UWM_PROGRESS_POS-{39763F71-43F3-48ce-8BD6-9221775DE178}");
inline const QEvent::Type UWM_PROGRESS_RANGE = RegisterMessage("UWM_PROGRESS_RANGE-{39763F71-43F3-48ce-8BD6-9221775DE178}");
inline const QEvent::Type UWM_PROGRESS_STATUS = RegisterMessage("UWM_PROGRESS_STATUS-{39763F71-43F3-48ce-8BD6-9221775DE178}");
inline const QEvent::Type UWM_QUERY_CHANGE = RegisterMessage("UWM_QUERY_CHANGE-{343564CD-46CE-46f8-AAD1-5D5DFFF969DA}");
inline const QEvent::Type UWM_QUERY_PASSWORD = RegisterMessage("UWM_QUERY_PASSWORD-{35DF0FC7-317A-424e-9643-EC383AF11D84}");
inline const QEvent::Type UWM_QUERY_SHUTDOWN = RegisterMessage("UWM_QUERY_SHUTDOWN-{920475B7-03ED-4894-95B6-956C606D87DB}");
inline const QEvent::Type UWM_RECOMPUTE_VALIDITY = RegisterMessage("UWM_RECOMPUTE_VALIDITY-{BCD12BCF-72E4-4515-9682-52248BEC84E5}");
inline const QEvent::Type UWM_RECORDING_SWITCH_CLICKED = RegisterMessage("UWM_RECORDING_SWITCH_CLICKED-{6299A29F-4E6C-4f5b-955F-4138C3137294}");
inline const QEvent::Type UWM_REQUEST_DOWNLOAD = RegisterMessage("UWM_REQUEST_DOWNLOAD-{583AE916-72C5-4c62-BBA2-7E1556CD9EE6}");
inline const QEvent::Type UWM_REQUEST_SAVE = RegisterMessage("UWM_REQUEST_SAVE-{DD517560-4160-4c7c-B49A-860AE3EEFAAD}");
inline const QEvent::Type UWM_REQUEST_TERMINATION = RegisterMessage("UWM_REQUEST_TERMINATION-{03A3AA10-D21B-4ddc-89D6-1E3464860D4F}");
inline const QEvent::Type UWM_RESTART_COMMUNICATIONS = RegisterMessage("UWM_RESTART_COMMUNICATIONS-{B1AFFD33-E2AE-48bc-818E-2CB0CC094712}");
inline const QEvent::Type UWM_RESTART_SCAN = RegisterMessage("UWM_RESTART_SCAN-{B1AFFD33-E2AE-48bc-818E-2CB0CC094712}");
inline const QEvent::Type UWM_REVALIDATE = RegisterMessage("UWM_REVALIDATE-{58116107-9793-48c8-AF52-3EF73AE646DA}");
inline const QEvent::Type UWM_SCATTER_COMPLETE = RegisterMessage("UWM_SCATTER_COMPLETE-{F7A77897-0178-4e6d-A280-01C46253E843}");
inline const QEvent::Type UWM_SCATTER_CONFIG = RegisterMessage("UWM_SCATTER_CONFIG-{9146EB98-1048-4d6f-B764-F1EF1D39B163}");
inline const QEvent::Type UWM_SELECT_CONTROL = RegisterMessage("UWM_SELECT_CONTROL-{769F80C1-BD35-11d7-B376-0800460222F0}");
inline const QEvent::Type UWM_SEND_PACKET = RegisterMessage("UWM_SEND_PACKET-{60329F3C-2702-400b-90E6-C924638A0BFE}");
inline const QEvent::Type UWM_SHUTDOWN_PROGRESS = RegisterMessage("UWM_SHUTDOWN_PROGRESS-{C72F1263-D89C-4c7e-B762-E3D9F8C80F68}");
inline const QEvent::Type UWM_TAB_RESIZING = RegisterMessage("UWM_TAB_RESIZING-{6A871387-D6D9-49c6-B2C8-34B9F9B17347}");
inline const QEvent::Type UWM_THREAD_TERMINATED = RegisterMessage("UWM_THREAD_TERMINATED-{03A3AA10-D21B-4ddc-89D6-1E3464860D4F}");
inline const QEvent::Type UWM_UPDATE_PRINTING = RegisterMessage("UWM_UPDATE-{D0F53EA5-24C7-4434-87BA-81747E355457}");
inline const QEvent::Type UWM_UPDATE = RegisterMessage("UWM_UPDATE-{EF67F945-5C0F-4a53-977E-5EF52A1E63CF}");
inline const QEvent::Type UWM_UPDATE_BUDDY = RegisterMessage("UWM_UPDATE_BUDDY-{FA3D30F1-9112-4d90-BD62-ABCE3C6BE18B}");
inline const QEvent::Type UWM_UPDATE_OUTPUTS_PAGE = RegisterMessage("UWM_UPDATE_OUTPUTS_PAGE-{409C1E77-DB20-4a87-AE68-4F96284DA67F}");
inline const QEvent::Type UWM_VK_RETURN = RegisterMessage("UWM_VK_RETURN-{6CD2374B-BAA7-4df2-A5C6-A7C2EBCA55EC}");
inline const QEvent::Type UWM_XML_CLOSE = RegisterMessage("UWM_XML_CLOSE-{412487FD-680B-464b-88FE-962264BF6763}");
inline const QEvent::Type UWM_XML_CLOSED = RegisterMessage("UWM_XML_CLOSED-{412487FD-680B-464b-88FE-962264BF6763}");
inline const QEvent::Type UWM_XML_DATA = RegisterMessage("UWM_XML_DATA-{412487FD-680B-464b-88FE-962264BF6763}");
inline const QEvent::Type UWM_XML_KILL = RegisterMessage("UWM_XML_KILL-{2DD596FF-5D58-4101-A29E-7DDF9C59FCAB}");
inline const QEvent::Type UWM_XML_OPEN = RegisterMessage("UWM_XML_OPEN-{412487FD-680B-464b-88FE-962264BF6763}");
// The validity query is registered by its GUID alone.
inline const QEvent::Type UWM_QUERY_VALIDITY = RegisterMessage("{ADB94034-20C0-49b3-AC3A-A5D19F7E312E}");
// Sent by the debug options dialog; the sensor view takes no action on it.
inline const QEvent::Type UWM_FORCE_OP_PARMS = RegisterMessage("UWM_FORCE_OP_PARMS-{7C0A4E52-3B91-4D2E-A6F5-19E2B0C4D873}");
// Shows a progress window that was created hidden (the download shows it only when it resets).
inline const QEvent::Type UWM_PROGRESS_SHOW = RegisterMessage("UWM_PROGRESS_SHOW-{39763F71-43F3-48ce-8BD6-9221775DE178}");
// Sent by the sensor view to its pages once its frame exists, before the configuration is loaded:
// the configuration page takes over the frame's title from then on.
inline const QEvent::Type UWM_CAPTION_REQUEST = RegisterMessage("UWM_CAPTION_REQUEST-{5B1E7C2A-94D3-4F0B-8A6E-2C7D1F93B4E5}");
// Posted by a sensor view to itself when a deferred shutdown may complete; it has no effect.
inline const QEvent::Type UWM_SHUTDOWN_OK = RegisterMessage("UWM_SHUTDOWN_OK-{920475B7-03ED-4894-95B6-956C606D87DB}");
// Sent by a window to the main frame to open the debug options dialog over it (wParam = the
// window); the result is the dialog's.
inline const QEvent::Type UWM_DEBUG_OPTIONS = RegisterMessage("UWM_DEBUG_OPTIONS-{4A1C9FB6-CF7A-4E77-9E3C-B4DD6D625DBB}");
// Asked of a sensor window's setup pages (wParam = int*): the mass table page sets it to 1 when
// the rows it shows have an enabled row, from the rows it keeps, without a whole gather.
inline const QEvent::Type UWM_QUERY_MASS_TABLE_ENABLED = RegisterMessage("UWM_QUERY_MASS_TABLE_ENABLED-{FFA401DC-08FD-4D9A-BABD-518E7ED44699}");
// clang-format on

}  // namespace ostrimo::platform
