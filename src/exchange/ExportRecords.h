#pragma once
// The records of an export: one a client, with the client's captions and values and one
// item a trial of its chosen sessions (captions, values and R-R intervals). The program
// keeps them as data; the export library and the workbook writer take them as the plain
// arrays of interfaces/ExportDataExports.h, which a view lends out of the data.
#include "analysis/SessionData.h"
#include "context/Records.h"
#include "interfaces/ExportDataExports.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CFFDbase;
class IProgress;

struct ExportTrialData {
    std::vector<std::string> captions;
    std::vector<std::string> values;
    std::vector<int32_t> rr;
};

struct ExportRecordData {
    std::vector<std::string> captions;
    std::vector<std::string> values;
    std::vector<ExportTrialData> trials;
};

// A session of the export: {SessionRecID, ClientRecID, date text}.
struct IdPairTextItem {
    int SessionRecID = 0;
    int ClientRecID = 0;
    std::string text;
};

// The records as plain arrays that point into the data; valid while the data live unchanged.
class CExportRecordView {
public:
    explicit CExportRecordView(const std::vector<ExportRecordData>& data);
    CExportRecordView(const CExportRecordView&) = delete;
    CExportRecordView& operator=(const CExportRecordView&) = delete;

    const ExportRecord* Records() const { return records.empty() ? nullptr : records.data(); }
    int Count() const { return static_cast<int>(records.size()); }

private:
    ExportTextList List(const std::vector<std::string>& texts);

    std::vector<const char*> texts;
    std::vector<ExportTrialItem> trials;
    std::vector<ExportRecord> records;
};

namespace ExportRecords {

// The R-R interval (ms) of a heart rate (bpm): 60000 / h in single precision, truncated
// toward zero and held within the 32-bit range; 0 for a rate of 0 or one that is not finite.
int32_t RrOfRate(float rate);
// A result as an export gives it: "%f", or an empty text (an empty workbook cell) for a
// result the analysis did not compute and for a value that is no number.
std::string ResultText(float value, bool computed = true);
// The client's 15 captions and values; listed by alias, the first pair is "Alias name"
// and the display name, the second one space each.
void FillClient(const CClientRecord& client, bool byAlias, const std::string& displayName, ExportRecordData& record);
// Trial `trial` of the model: its 13 captions and values and the intervals of its
// heart-rate series.
void FillTrial(CSessionData& model, int trial, ExportTrialData& item);

} // namespace ExportRecords

// How the export reads and names what it exports, as the application has it: the update
// intervals in force and the row format (the builder's loads change a copy of their own),
// where the screen in hand places a session's rows (RowLoadOfScreen), the rewrite-time
// option, and whether clients are listed by alias.
struct ExportReading {
    TrialRowState rows;
    RowLoad load = RowLoad::Append;
    BOOL bRewriteTime = FALSE;
    bool byAlias = false;
};

// Builds the records of chosen sessions. Each session is loaded into a model of the
// builder's own, so the application's session data, current session, questionnaire
// answers, trial notes, update intervals and row format stay as they are.
class CExportRecordBuilder {
public:
    CExportRecordBuilder(CFFDbase& database, const CProtocolRecord& protocol, const ExportReading& reading);
    ~CExportRecordBuilder();
    CExportRecordBuilder(const CExportRecordBuilder&) = delete;
    CExportRecordBuilder& operator=(const CExportRecordBuilder&) = delete;

    // The record of the client: its captions and values (left as they are when the
    // client cannot be read), then (its sessions in the list) x (the protocol's trials)
    // items, filled in list and trial order; the items of trials a session lacks stay
    // empty at the end. One progress step a session; its Cancel ends the record where it
    // stands.
    void Build(
        int clientRecId, const std::vector<IdPairTextItem>& sessions, ExportRecordData& record, IProgress& progress);

private:
    CFFDbase& db;
    const CProtocolRecord& protocol;
    std::unique_ptr<CSessionData> model;
    ExportReading how;
};
