#pragma once
// The EngineBlock: all per-window state of an engine window, a movable zero-filled global
// block whose handle is window word 0. Its records keep the order and field names of the
// engine; on this host far pointers are native, so the records are natural C++.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "richtext/store/memory_manager.h"
#include "richtext/store/utilities.h"
#include "win16/win16.h"

namespace kw::rtc {

// wViewFlags
constexpr uint16_t VF_INSERT = 0x0001;
constexpr uint16_t VF_WRAP = 0x0002;
constexpr uint16_t VF_GRAY = 0x0004;
constexpr uint16_t VF_SHADEFIELDS = 0x0008;
constexpr uint16_t VF_SHOWTABS = 0x0010;
constexpr uint16_t VF_SHOWRETURNS = 0x0020;
constexpr uint16_t VF_SHOWSPACES = 0x0040;
constexpr uint16_t VF_FIELDNAMES = 0x0080;
constexpr uint16_t VF_SHOWHIDDENFIELDS = 0x0100;
constexpr uint16_t VF_SHOWHIDDEN = 0x0200;
constexpr uint16_t VF_FLAG400 = 0x0400;
constexpr uint16_t VF_PICTUREFRAME = 0x0800;
constexpr uint16_t VF_SCREENFONTS = 0x1000;

// wStateFlags
constexpr uint16_t SF_DRAWING = 0x0001;
constexpr uint16_t SF_SELECTION = 0x0002;
constexpr uint16_t SF_READY = 0x0004;
constexpr uint16_t SF_MODIFIED = 0x0008;
constexpr uint16_t SF_HEIGHTCHANGED = 0x0010;
constexpr uint16_t SF_OWNVSCROLL = 0x0020;
constexpr uint16_t SF_HOSTSTYLE = 0x0040;
constexpr uint16_t SF_CARET = 0x0080;
constexpr uint16_t SF_CLOSINGCHILDREN = 0x0100;
constexpr uint16_t SF_PENDINGRULER = 0x0200;
constexpr uint16_t SF_DEFERNOTIFY = 0x0400;
constexpr uint16_t SF_OBJECTSELECTED = 0x0800;
constexpr uint16_t SF_RESTORECURSOR = 0x1000;
constexpr uint16_t SF_OWNHSCROLL = 0x2000;
constexpr uint16_t SF_FIELDEDITOR = 0x8000;

// wMiscFlags
constexpr uint16_t MF_SHAREDHEAP = 0x0001;
constexpr uint16_t MF_OBJECTFRAME = 0x0002;
constexpr uint16_t MF_FIELDBARRIER = 0x0004;
constexpr uint16_t MF_FITPARENT = 0x0008;
constexpr uint16_t MF_FOCUS = 0x0010;
constexpr uint16_t MF_STATUSSHOWN = 0x0100;
constexpr uint16_t MF_PENDINGCHARFORMAT = 0x0200;
constexpr uint16_t MF_PENDINGFONT = 0x0400;
constexpr uint16_t MF_PENDINGFONTSIZE = 0x0800;
constexpr uint16_t MF_PENDINGALIGN = 0x1000;
constexpr uint16_t MF_PENDINGSPACING = 0x2000;
constexpr uint16_t MF_STYLE80 = 0x4000;
constexpr uint16_t MF_USERBUSY = 0x8000;

// wOptionFlags
constexpr uint16_t OF_DISPLAYONLY = 0x0001;
constexpr uint16_t OF_NOTIFY = 0x0002;
constexpr uint16_t OF_UNDO = 0x0008;
constexpr uint16_t OF_NOFITONDELETE = 0x0010;
constexpr uint16_t OF_DBLCLICK = 0x0020;
constexpr uint16_t OF_BUTTONDOWN = 0x0040;
constexpr uint16_t OF_NOEDITS = 0x0080;
constexpr uint16_t OF_MARKERBAR = 0x0100;
constexpr uint16_t OF_FIELDNUMBERS = 0x0200;
constexpr uint16_t OF_CARETINDISPLAYONLY = 0x0400;
constexpr uint16_t OF_FREESCROLL = 0x0800;
constexpr uint16_t OF_PENDINGPOSITION = 0x1000;
constexpr uint16_t OF_IGNOREPROTECT = 0x2000;
constexpr uint16_t OF_EXPORTFLAGGED = 0x4000;
constexpr uint16_t OF_SHIFTDELETECUTS = 0x8000;

// wPaneFlags
constexpr uint16_t PF_TRACKPERCENT = 0x0001;
constexpr uint16_t PF_HEADERFOOTER = 0x0002;
constexpr uint16_t PF_PANESSHOWN = 0x0004;
constexpr uint16_t PF_ACTIVEPART = 0x0018;
constexpr uint16_t PF_ACTIVEPART_SHIFT = 3;
constexpr uint16_t PF_FOOTERFOCUS = 0x0020;
constexpr uint16_t PF_SCROLLGOALX = 0x0040;
constexpr uint16_t PF_GOALX = 0x0200;
constexpr uint16_t PF_ACTIVATING = 0x0400;
constexpr uint16_t PF_TYPEREPLACES = 0x0800;

constexpr uint16_t kPartBody = 0;
constexpr uint16_t kPartHeader = 1;
constexpr uint16_t kPartFooter = 2;

// Create style bits (the low word of the window style is the engine's).
constexpr uint32_t VXS_FIELDEDITOR = 0x0010;
constexpr uint32_t VXS_SHAREDHEAP = 0x0020;
constexpr uint32_t VXS_FITPARENT = 0x0040;
constexpr uint32_t VXS_STYLE80 = 0x0080;
constexpr uint32_t VXS_NOTIFY = 0x0100;
constexpr uint32_t VXS_UNDO = 0x0200;
constexpr uint32_t VXS_NOFITONDELETE = 0x0400;
constexpr uint32_t VXS_HEADERFOOTER = 0x0800;

// Child window ids of an engine window.
constexpr uint16_t IDC_HEADERENGINE = 3241;
constexpr uint16_t IDC_FOOTERENGINE = 3242;
constexpr uint16_t IDC_TOOLSPANE = 3243;
constexpr uint16_t IDC_FIELDEDITOR = 3244;
constexpr uint16_t IDC_RTFFILTER = 3245;
constexpr uint16_t IDC_CLIPVIEWER = 3246;
constexpr uint16_t IDC_PREVIEW = 3256;

constexpr uint32_t kNoCaretRuler = 0xFFFFFFFF;
constexpr uint16_t kNoPageSetup = 0xFFFF;
constexpr uint16_t kDocInfoCreated = 6; // the creation date-time text in amhDocInfo

// The progress display in the status area (ProgressBegin, ProgressStep, ProgressEnd).
struct ProgressRecord {
    win16::HDC hdc;
    win16::HFONT hfontOld;
    int16_t xAfterLabel;
    int16_t xPaneBefore;
    char szLabel[32];
    char szText[80];
};

// Where a print run stands, and the printer metrics of its line (filled by PrepareLineMetrics).
struct PrintCursor {
    uint16_t wLineBlock;
    uint16_t wLineOffset;
    uint32_t dwLine;
    uint32_t dwLineCount;
    uint16_t wRunBlock;
    uint16_t wRunOffset;
    int32_t lX;
    uint32_t dwLookAhead; // heading lines already measured ahead
    int32_t lLeftIndent;  // printer pixels
    int32_t lFirstIndent;
    int32_t lLineHeight;
    int32_t lLineAscent;
    int32_t lLineExtra;
    int32_t lXStart;
};

// What a print run, its item stream and its progress dialog keep between calls. Line numbers are
// held + 1, so that 0 means none.
struct PrintState {
    uint8_t bOptions; // sub-command of the last VXM_PRINT
    uint8_t bFlags;   // PRF_*
    win16::HDC hdc;
    win16::HGLOBAL hglbItem; // the run's item block
    void* lpItem;            // the block locked, or null
    void* lpRange;           // the run's PageRangeRecord, or null
    int32_t lUsed;           // height used on the current page
    uint16_t wPage;          // current page, from 1
    uint16_t wColumn;        // of the next character of the cursor's line
    uint8_t bLevel;          // heading level in force
    uint32_t dwBreakBefore;
    uint32_t dwAheadEnd;
    uint32_t dwHeadingDone; // the heading line already reported
    // The progress dialog's record, completed.
    win16::HDC hdcDialog;
    win16::HWND hwndDialog;
    win16::HWND hwndOwner;
    win16::HWND hwndText;
    const char* lpFormat;
    const char* lpTitle;
    win16::FARPROC lpfnAbort;
    win16::FARPROC lpfnDialog; // made by the engine, or null
};

constexpr uint8_t PRF_DIALOG = 0x01;     // the progress dialog is shown
constexpr uint8_t PRF_OWNDIALOG = 0x02;  // the engine created it
constexpr uint8_t PRF_OWNABORT = 0x04;   // the engine made the abort procedure's instance

struct EditState {
    uint16_t wTextWidth;
    uint16_t wTextHeight;
    uint16_t wDefTab;
    uint16_t wLeftMargin;
    uint16_t wTopMargin;
    uint16_t wTextWidthDoc;
    uint16_t wTextHeightDoc;
    uint16_t wDefTabDoc;
    uint16_t wLeftMarginDoc;
    uint16_t wTopMarginDoc;
    uint32_t dwScrollX;
    uint32_t dwFrozenScrollX;
    uint32_t dwHeaderScrollX;
    uint32_t dwFooterScrollX;
    Int64 qwViewY;
    win16::RECT rcView; // left, top, wClientWidth, wClientHeight
    win16::HRGN hrgnView;
    uint16_t wPage;
    uint16_t wPageCount;
    uint16_t wCaretColumn;
    uint32_t dwCaretX;
    uint32_t dwGoalX;
    uint32_t dwCaretLine;
    int16_t wCaretLineTop;
    uint16_t wCaretLineOffset;
    uint16_t wCaretLineBlock;
    uint32_t dwLineCount;
    Int64 qwDocHeight;
    uint32_t dwViewTopLine;
    uint16_t wViewTopOffset;
    uint16_t wViewTopBlock;
    Int64 qwViewOrigin;
    int16_t wViewTopY;
    uint16_t wLineBlockCount;
    uint16_t wRunBlockCount;
    uint16_t wColorCount;
    uint16_t wSpacingBase;
    uint16_t wCaretObject;
    uint8_t bCaretAttr;
    uint8_t bCaretColor;
    uint8_t bCaretSpacing;
    uint8_t bCaretAlign;
    uint16_t wCaretFont;
    uint8_t bCaretStep;
    uint8_t wFillChar;
    uint8_t bDecimalChar;
    uint16_t wCaretLineHeight;
    uint16_t wCaretObjectWidth;
    uint16_t wHScrollRange;
    uint16_t wUnit;
    int16_t wSplitPos;
    uint32_t dwPaneStyle;
    uint16_t wViewFlags;
    uint16_t wStateFlags;
    uint16_t wMiscFlags;
    uint16_t wOptionFlags;
    uint16_t wPaneFlags;
    uint16_t fReportVScroll;
    uint16_t fReportHScroll;
    win16::HWND hwndFieldEditor;
    win16::HWND hwndStatus;
    win16::HWND hwndPreview;
    win16::HWND hwndClipViewer;
    win16::HWND hwndCbViewer;
    win16::HWND hwndBody;
    win16::HWND hwndHeader;
    win16::HWND hwndFooter;
    win16::HWND hwndToolsPane;
    win16::HDC hdcForeign;
    void* lpStatusPane;
    // While edits are held back: the record of the range they wait on.
    const void* lpPendingRange;
    win16::HBITMAP hbmTrackBox;
    win16::HBITMAP hbmTrackStrip;
    win16::HBITMAP hbmDottedLine;
    win16::HBITMAP hbmFieldBackground;
    win16::HBITMAP hbmBackground;
    win16::HBITMAP hbmSnapshot;
    win16::HBITMAP hbmDashedLine;
    win16::HCURSOR hcurMargin;
    win16::HCURSOR hcurSaved;
    win16::HCURSOR hcurText;
    win16::HBRUSH hbrErase;
    uint32_t rgbErase;
    win16::HBRUSH hbrField;
    uint32_t rgbField;
    uint8_t bTabMarkWidth;
    uint8_t bTabMarkHeight;
    uint8_t bBreakMarkWidth;
    uint8_t bBreakMarkHeight;
    uint16_t wCharWidthCap;
    uint16_t wFieldTableBytes;
    uint16_t fOwnFieldTable; // the field table was made by this window, not shared with it
    uint16_t wJustifyCap;
    uint16_t wPageSetupIndex;
    uint16_t wGdiMinPercent;
    uint16_t wTypeAhead;
    uint16_t wFrameHit;
    uint16_t wFrameHandles; // 0 nine handles, 1 only the right edge's middle one, else none
    int16_t nFrameGrabX;    // from the mouse point to the grabbed handle's edges
    int16_t nFrameGrabY;
    int16_t MarkerBar[4]; // left, top, right, height
    win16::RECT rcObjectFrame;
    uint32_t mhCaretRuler;
    // The horizontal picture scale the input-field widths stand on; 0 until a printer change
    // rescales them. The set-up's base scale is shared by its windows and cannot tell.
    int32_t lFieldScale;
    MemoryManager* lpHeap;

    // Notification arguments, read back by the parent with engine messages.
    char szNotifyText[80];
    uint16_t wNotifyTextLen;
    uint16_t wEventArg;
    uint32_t dwRulerCopy;
    uint16_t wEventArg4;
    uint8_t bEventByteA;
    uint8_t bEventByteB;
    int16_t nBandDelta;
    uint16_t wVRangeArg;
    uint16_t wScrollArgA;
    uint16_t wScrollArgB;
    int16_t nHScrollDelta;
    uint16_t wHRangeArg;
    uint32_t dwHScrollArg;
    uint16_t wFieldListArg;
    uint16_t wEventArg1;
    uint16_t wEventWParam;
    uint32_t dwEventLParam;
    uint16_t wPageCountArg;
    uint16_t wEventColumn;
    uint32_t dwEventLine;

    uint32_t dwSaveDate;

    // Print and page-layout state.
    TextPos tpPrintPos;
    TextPos tpPageItemPos;
    win16::HDC hdcPreview;
    uint32_t dwPreviewScrollStyle; // the scroll-bar style bits an open preview took away
    win16::RECT rcBodyBand;
    win16::RECT rcHeaderBand;
    win16::RECT rcFooterBand;
    uint16_t wPrintPage;
    PrintCursor pcPrint;
    PrintState prPrint;

    MemHandle amhDocInfo[9]; // six texts the owner sets, then the creation, save and print dates
    uint32_t dwSaveCount;
    uint32_t dwSavedWithVersion;

    // Pagination: the next line to measure (its position and number), the line after which the
    // view is redrawn (-1 none), the pages counted before that line and the printer pixels
    // already filled on its page.
    uint16_t wRelayoutBlock;
    uint16_t wRelayoutOffset;
    uint32_t dwRelayoutLine;
    uint32_t dwRelayoutProgress;
    uint32_t dwPaginateStep;
    uint32_t dwPageBodyHeight;
    uint16_t wRelayoutPage;
    uint8_t bRelayoutFlags;
    int32_t lPageHeightUsed;
    uint16_t wReportedPageCount; // the count last sent with VXN_PAGINATED
    char szPageLabel[32];
    ProgressRecord prPaginate;

    // Byte size of the last native document written to memory (0 after a write to a file).
    uint32_t dwNativeSize;
};

struct Selection {
    uint16_t wColumnA;
    uint32_t dwLineA;
    uint16_t wColumnB;
    uint32_t dwLineB;
    Selection* lpNextRange;
};

struct StoreRoom;

struct DocContext {
    void* lpFontTable;
    void* lpUndoList;
    GArray* lpSnapshots;
    GArray* lpMetafileList;
    GArray* lpDibList;
    void* lpObjectValues;
    win16::HGLOBAL hglbLineTable;
    win16::HGLOBAL hglbRunTable;
    win16::HGLOBAL hglbReserve;
    void* lpColorTable;
    win16::HGLOBAL hglbFieldTable;
    uint8_t* lpCharWidths;
    void* lpJustifyTable;
    void* lpLineTable;
    void* lpLineBlock;
    void* lpRunTable;
    void* lpRunBlock;
    uint16_t wLineBlock;
    uint16_t wRunBlock;
    uint32_t mhFieldValue; // MemHandle of the text VXM_LOCKFIELDTEXT locked
    // 1 while that lock holds back a SF_READY that was set; only then does the unlock set it again.
    uint8_t fFieldRefHoldsReady;
    // Which blocks of the two tables have free slots, and where in each the free ones start,
    // and what the lines of each line block sum to; made when first needed, gone with the store.
    StoreRoom* lpStoreRoom;
};

// The search state of the find command.
struct FormatState {
    uint8_t abSkip[256];
    uint8_t abSkipHead[256];
    uint16_t awPattern[128];
    uint16_t* lpPatternCursor;
    uint16_t wPatternCount;
    uint16_t* lpPatternStart;
    uint32_t dwFoundLine;
    uint16_t wFoundLength;
    uint16_t wFoundColumn;
};

using ResultPos = TextPos;

struct EngineBlock {
    EditState edit;
    Selection selection;
    DocContext doc;
    MemoryManager heap;
    FormatState format;
    ResultPos result;
};

// The block is zero-filled global memory and is copied as bytes by the snapshot stack.
static_assert(std::is_trivially_copyable_v<EngineBlock>);
static_assert(offsetof(EngineBlock, edit) < offsetof(EngineBlock, selection));
static_assert(offsetof(EngineBlock, selection) < offsetof(EngineBlock, doc));
static_assert(offsetof(EngineBlock, doc) < offsetof(EngineBlock, heap));
static_assert(offsetof(EngineBlock, heap) < offsetof(EngineBlock, format));
static_assert(offsetof(EngineBlock, format) < offsetof(EngineBlock, result));

inline uint16_t ActivePart(const EditState* es) {
    return (es->wPaneFlags & PF_ACTIVEPART) >> PF_ACTIVEPART_SHIFT;
}
inline void SetActivePart(EditState* es, uint16_t part) {
    es->wPaneFlags = static_cast<uint16_t>((es->wPaneFlags & ~PF_ACTIVEPART) |
                                           ((part << PF_ACTIVEPART_SHIFT) & PF_ACTIVEPART));
}

} // namespace kw::rtc
