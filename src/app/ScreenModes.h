#pragma once
// The view's eight screens (their mode numbers are in res/ResourceIds.h) as tables: the
// toolbar of each mode, the printed page count, the help context and the Tab stepping.
#include "platform/WinTypes.h"
#include "res/ResourceIds.h"

namespace ScreenModes {

inline constexpr int kReviewPages = 6;   // 0 the report, 1 to 5 graph screens
inline constexpr int kProgressPages = 3; // 0 report, 1 graphs, 2 table

// The toolbar that goes with a mode (listKind 0 clients, 1 protocols; fromRun: the
// summary reached from a running session); 0 for no mode.
constexpr WORD ToolbarOfMode(int mode, int listKind, bool fromRun)
{
    switch (mode) {
    case kListMode:
        return listKind == 0 ? IDR_CLIENT_TOOLBAR : IDR_PROTOCOL_TOOLBAR;
    case kOnlineMode:
        return IDR_ONLINE_TOOLBAR;
    case kSummaryMode:
        return fromRun ? IDR_ONLINE_TOOLBAR : IDR_SUMMARY_TOOLBAR;
    case kProgressMode:
        return IDR_PROGRESS_TOOLBAR;
    case kResultsMode:
    case kCheckListMode:
        return IDR_QUESTION_TOOLBAR;
    case kHeartRateEditMode:
        return IDR_HREDIT_TOOLBAR;
    case kStatisticsMode:
        return IDR_STATISTICS_TOOLBAR;
    default:
        return 0;
    }
}

// The toolbar CZelApp::SetModeToolbar loads for a mode; 0: the toolbar stays.
constexpr WORD ModeToolbar(int mode)
{
    switch (mode) {
    case kOnlineMode:
        return IDR_ONLINE_TOOLBAR;
    case kSummaryMode:
        return IDR_SUMMARY_TOOLBAR;
    case kProgressMode:
        return IDR_PROGRESS_TOOLBAR;
    default:
        return 0;
    }
}

// The number of printed pages of a mode; 0 leaves it to the default (one page).
constexpr unsigned PrintPageCount(int mode, int page, int trialSlots, int statisticsPages)
{
    switch (mode) {
    case kSummaryMode:
        return page != 0 ? 1u : static_cast<unsigned>(trialSlots > 0 ? trialSlots : 0);
    case kProgressMode:
    case kCheckListMode:
        return 1;
    case kResultsMode:
        return 5;
    case kStatisticsMode:
        return static_cast<unsigned>(statisticsPages > 0 ? statisticsPages : 0);
    default:
        return 0;
    }
}

// The help context of a mode; modes 7 and 8 keep the id that came with the request.
constexpr DWORD HelpContext(int mode, int listKind, int page, DWORD requestId)
{
    switch (mode) {
    case kListMode:
        return listKind == 0 ? HID_LIST_CLIENTS : HID_LIST_PROTOCOLS;
    case kOnlineMode:
        return HID_ONLINE;
    case kSummaryMode: {
        constexpr DWORD pages[kReviewPages] = { HID_REVIEW_REPORT, HID_REVIEW_PAGE1, HID_REVIEW_PAGE2, HID_REVIEW_PAGE3,
            HID_REVIEW_PAGE4, HID_REVIEW_PAGE5 };
        return page >= 0 && page < kReviewPages ? pages[page] : requestId;
    }
    case kProgressMode: {
        constexpr DWORD pages[kProgressPages] = { HID_PROGRESS_REPORT, HID_PROGRESS_PAGE1, HID_PROGRESS_PAGE2 };
        return page >= 0 && page < kProgressPages ? pages[page] : requestId;
    }
    case kResultsMode:
        return HID_RESULTS;
    case kCheckListMode:
        return HID_CHECK_LIST;
    default:
        return requestId;
    }
}

// What Tab and F5 step, by the Select mode (0 window, 1 page, 2 trial, 3 parameter).
enum class Step { None, OnlineGraph, ReviewGraph, ReviewPage, ProgressPage, ProgressTrial, ProgressParam };

// The graph screen of a review page whose graphs Tab steps: pages 1 and 2 share the
// first screen (0), pages 3 and 4 have their own (1, 2); -1 for pages 0 and 5.
constexpr int ReviewGraphScreen(int page)
{
    switch (page) {
    case 1:
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}

constexpr Step StepOf(int selectMode, int mode, int page)
{
    switch (selectMode) {
    case 0:
        if (mode == kOnlineMode)
            return Step::OnlineGraph;
        if (mode == kSummaryMode && ReviewGraphScreen(page) >= 0)
            return Step::ReviewGraph;
        return Step::None;
    case 1:
        if (mode == kSummaryMode)
            return Step::ReviewPage;
        if (mode == kProgressMode)
            return Step::ProgressPage;
        return Step::None;
    case 2:
        return mode == kProgressMode ? Step::ProgressTrial : Step::None;
    case 3:
        return mode == kProgressMode ? Step::ProgressParam : Step::None;
    default:
        return Step::None;
    }
}

// The page after `page` of a screen with `count` pages, after the last the first.
constexpr int NextPage(int page, int count)
{
    return count > 0 ? (page + 1) % count : 0;
}

} // namespace ScreenModes
