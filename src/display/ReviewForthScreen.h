#pragma once
// Review screen 4 (page 5 of the session summary): a table with one row per trial of the
// protocol and one column per result, under a row of units.
#include "display/MyListCtrl.h"
#include "platform/gui/GdiTypes.h"

#include <QWidget>
#include <vector>

class CReviewForthScreen : public QWidget {
    Q_OBJECT
public:
    explicit CReviewForthScreen(QWidget* parent = nullptr);
    ~CReviewForthScreen() override;
    Q_DISABLE_COPY(CReviewForthScreen)

    // The result columns: HR, Mean NN to HF Norm, then GSR and TMP while their channel is
    // on.
    static std::vector<int> ResultParams();
    // Builds the table anew from the session in hand.
    void Fill();
    // One trial's row at the end of the table.
    void AddRow(int trial, const std::vector<int>& params);
    DWORD OnHelpHitTest(POINT) const { return dwHelpId; }
    CMyListCtrl& List() { return list; }

    int bFirstFill = 1; // the columns are still to be made
    DWORD dwHelpId;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetColumnWidths(const std::vector<int>& params);

    CMyListCtrl list;
    std::vector<int> columns; // the result parameters the columns were made for
};
