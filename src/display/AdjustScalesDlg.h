#pragma once
// "Adjust Scales" (dialog 162): the visible ranges of one graph. Every change goes into
// the graph at once and the preview shows the graph with it; OK keeps the changes (and,
// when asked, makes them the current client's default for that graph), Cancel puts the
// graph's view back. A trial end closes the dialog through the dialog registry and keeps
// the changes.
#include "display/GraphRecords.h"
#include "platform/WinTypes.h"
#include "platform/gui/BackingImage.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <string>

class CGraph;
class QCheckBox;
class QLineEdit;
class QSlider;

// A slider's values as the dialog shows them.
struct SliderState {
    int nMin = 0;
    int nMax = 0;
    int nPos = 0;
    BOOL bEnabled = TRUE;
    int nTickFreq = 1;
    int nLineSize = 1;
    int nPageSize = 1;
};

// The dialog's rules: its graph, and its controls as values. Tested without widgets; the
// dialog below shows and reads the values (UpdateData).
class CAdjustScales {
public:
    enum Slider { YRangeSlider, YOriginSlider, XRangeSlider };

    // Copies the graph's view (for Cancel), its time steps and its halt flag.
    explicit CAdjustScales(CGraph* graph);
    virtual ~CAdjustScales();
    CAdjustScales(const CAdjustScales&) = delete;
    CAdjustScales& operator=(const CAdjustScales&) = delete;

    // The values and controls from the graph.
    void InitControls();
    // The graph's view back inside its limits; the origin follows the base.
    void ClampView();
    // The checks and Y values into the graph; with X also the X span and start; with the
    // rescale mark an autoscaled graph recomputes its range at its next scaling. The
    // preview then repaints.
    void ApplyValues(BOOL bWithX, BOOL bRescale);
    // Entry i of the time steps (bTime) or of the graph's Y scale; 10.0 for an index
    // outside the scale.
    float GetStep(int i, BOOL bTime) const;

    // The handlers, on the control values.
    void OnAutoScale();
    void OnAnchor();
    // A scroll message of a slider; bEnd: the move is over (the thumb released, or a
    // key or page step).
    void OnHScroll(Slider slider, int position, BOOL bEnd);
    void OnTrial();
    void OnHalt();
    void OnSetDefaults();
    // OK's work on the graph and the client's record, before the dialog ends.
    void ApplyOk();
    // Cancel's: the view the dialog opened on.
    void RestoreView();

    // ---- The controls' values
    BOOL bAutoScale = FALSE;
    BOOL bAnchor = FALSE;
    BOOL bTrial = FALSE;
    BOOL bSaveAsDefault = FALSE;
    BOOL bHalt = FALSE;
    std::string strYRange;
    std::string strYOrigin;
    std::string strXRange;
    SliderState YRange;
    SliderState YOrigin;
    SliderState XRange;
    SliderState XOrigin; // hidden and disabled: nothing shows it

    // ---- Members
    CGraph* pGraph;
    float fYRange = 0.0f;
    float fYOrigin = 0.0f;
    float fXRange = 0.0f;
    float fXOrigin = 0.0f;
    int nYStep = 1;
    int nXSliderPos = 0;
    AxisScale TimeSteps;
    // What of a graph's view the dialog changes.
    struct GraphView {
        int bAutoScale = 0;
        int bAnchor = 0;
        float fYSpan = 0.0f;
        float fYBase = 0.0f;
        float fXSpan = 0.0f;
        float fXStart = 0.0f;
    };
    GraphView Saved; // the graph's view when the dialog opened, for Cancel

protected:
    // TRUE: the controls into the values; FALSE: the values into the controls. The rules
    // alone have no controls.
    virtual void UpdateData(BOOL) { }
    virtual void InvalidatePreview() { }

private:
    static GraphView ViewOf(const CGraph& graph);
    // The checks and ranges the dialog holds.
    GraphView ValuesView() const;
    // The view into the graph; without X the graph's X span and start stay.
    static void PutView(CGraph& graph, const GraphView& view, BOOL bWithX);
    void ShowYRange();
    void ShowOrigin();
    void ShowXRange();
    // The duration of the current protocol's first trial; FALSE without a trial.
    static BOOL FirstTrialSeconds(float& seconds);
    void RoundOrigin();
    // The first Y step not below the range becomes the range and the slider's position.
    void TakeNextYStep();
    // The range and origin controls by the Autoscale and Anchor checks.
    void ShowAutoScale();
    void ShowAnchor();
    BOOL XSliderUsable() const;
};

// The preview of dialog 162: the page of the screen that is up draws its current graph
// alone into the button's picture (through CZelApp::ForwardHwnd / ForwardPaint).
class CPreviewButton : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewButton(QWidget* parent = nullptr);
    ~CPreviewButton() override;
    Q_DISABLE_COPY(CPreviewButton)

    // The graph is drawn again at the next paint.
    void Invalidate();
    CBackingImage& Picture() { return image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CBackingImage image;
    bool bDirty = true;
};

class CAdjustScalesDlg : public CModalDialog, public CAdjustScales {
    Q_OBJECT
public:
    enum { IDD = IDD_ADJUST_SCALES };

    CAdjustScalesDlg(CGraph* graph, QWidget* parent);
    // Unregisters the dialog and clears bAdjustDlgOnline.
    ~CAdjustScalesDlg() override;
    Q_DISABLE_COPY(CAdjustScalesDlg)

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CPreviewButton* Preview() const { return pPreview; }

protected:
    void UpdateData(BOOL bSaveAndValidate) override;
    void InvalidatePreview() override;

private:
    void Scrolled(Slider slider, QSlider* control, BOOL bEnd);

    QCheckBox* pAutoScale;
    QLineEdit* pYRangeText;
    QSlider* pYRange;
    QCheckBox* pAnchor;
    QLineEdit* pYOriginText;
    QSlider* pYOrigin;
    CPreviewButton* pPreview;
    QCheckBox* pTrial;
    QLineEdit* pXRangeText;
    QSlider* pXRange;
    QWidget* pXOriginGroup;
    QSlider* pXOrigin;
    QLineEdit* pXOriginText;
    QCheckBox* pSaveAsDefault;
    QCheckBox* pHalt;
    bool bUpdating = false;
};
