#pragma once
// The scale settings of every graph in two layers: the program-wide defaults kept in
// ZEL.ADJ, and the adjustments of each client kept in that client's rows of table
// Adjust. Graph pages take the settings of their graphs from here when they are
// initialised (ApplyToGraph).
#include "display/GraphRecords.h"
#include "platform/BinaryIO.h"
#include "platform/WinTypes.h"

#include <string>

class CGraph;

// The id of a graph: its record in ZEL.ADJ and its row of table Adjust.
enum GraphType : int {
    GraphHrTrend = 0,
    GraphGsrTrend = 1,
    GraphPpgTrend = 2,
    GraphHrDiagram = 3,
    GraphHrBar = 4,
    GraphGsrBar = 5,
    GraphTmpBar = 6,
    GraphHrReviewTrend = 7,
    GraphGsrReviewTrend = 8,
    GraphTmpReviewTrend = 9,
    GraphIbiMeanReviewTrend = 10,
    GraphSdnnReviewTrend = 11,
    GraphRmssdReviewTrend = 12,
    GraphHfReviewTrend = 13,
    GraphLfReviewTrend = 14,
    GraphVlfReviewTrend = 15,
    GraphTpReviewTrend = 16,
    GraphLfHfReviewTrend = 17,
    GraphNormLfReviewTrend = 18,
    GraphNormHfReviewTrend = 19,
    GraphPsdReviewTrend = 20,
    GraphHrReview = 21,
    GraphGsrReview = 22,
    GraphTmpReview = 23,
    GraphHrProgressTrend = 28,
    GraphPsdProgressTrend = 41,
};
constexpr int kGraphTypes = 42;

// The id of a Y-axis scale: 0 to 12 the parameter shown, 13 the power spectrum, 15 the
// primary signal in raw sample units; no graph uses 14.
enum AxisKind : int {
    AxisHeartRate = 0,
    AxisGsr = 1,
    AxisTemperature = 2,
    AxisMeanNn = 3,
    AxisSdnn = 4,
    AxisRmssd = 5,
    AxisHf = 6,
    AxisLf = 7,
    AxisVlf = 8,
    AxisTotalPower = 9,
    AxisLfHf = 10,
    AxisLfNorm = 11,
    AxisHfNorm = 12,
    AxisSpectrum = 13,
    AxisNone = 14,
    AxisSignal = 15,
};
constexpr int kAxisKinds = 16;

// ZEL.ADJ: the scales by kind, then the records by type, every field a little-endian
// int32; no header.
constexpr size_t kAdjFileSize = kAxisKinds * kAxisScaleSize + kGraphTypes * kGraphAdjustRecordSize; // 6680
constexpr size_t kAdjRecordsOffset = kAxisKinds * kAxisScaleSize;                                   // 1472
// A shorter file is not taken at all.
constexpr size_t kAdjMinFileSize = kGraphTypes * kGraphAdjustRecordSize; // 5208

struct GraphAdjustBlock {
    AxisScale aScales[kAxisKinds];
    GraphAdjustRecord aRecords[kGraphTypes];
};

class CGraphAdjust {
public:
    CGraphAdjust();
    // Writes ZEL.ADJ.
    virtual ~CGraphAdjust();
    CGraphAdjust(const CGraphAdjust&) = delete;
    CGraphAdjust& operator=(const CGraphAdjust&) = delete;

    void SetFileName(const std::string& path) { strPath = path; }
    // Reads the saved block from the file; a missing file or one shorter than 5208 bytes
    // gives the defaults, and a scale or record the file does not hold whole keeps its
    // default. No message.
    void Load();
    // Replaces the file with the saved block; false when it could not be written (the
    // old file then stays).
    BOOL Save();
    // The built-in saved block; the working records are not touched.
    void SetDefaults();
    // Every working record becomes the saved one.
    void ResetWorking();

    // Copies of one record; a type outside 0 to 41 does nothing.
    void GetWorking(int type, GraphAdjustRecord* out) const;
    void SetWorking(int type, const GraphAdjustRecord* rec);
    void GetSaved(int type, GraphAdjustRecord* out) const;
    void SetSaved(int type, const GraphAdjustRecord* rec);
    // A kind outside 0 to 15 does nothing.
    void GetAxisScale(int kind, AxisScale* out) const;

    // The first count steps (at most 20); nSteps becomes count, at most 20.
    static void SetSteps(AxisScale* s, const int* steps, int count);
    // Ascending order of the first nSteps entries.
    static void SortSteps(AxisScale* s);
    // The graph's name; empty for a type outside 0 to 41.
    static const char* GraphName(int type);

    // Switches the working records to that client's (storing those of the client left);
    // the current client again does nothing.
    void SetClient(int clientId);
    // Writes the current client's 42 working records into table Adjust, in one
    // transaction.
    void SaveClient();

    // Builds the settings of a graph in buf and hands them to the graph.
    void ApplyToGraph(int type, int kind, GraphSettings* buf, CGraph* graph) const;

    // The block as it stands in ZEL.ADJ, and back.
    static Bytes ToBytes(const GraphAdjustBlock& block);
    static void FromBytes(const Bytes& data, GraphAdjustBlock* block);

    int nClient = -1;
    GraphAdjustBlock Saved {};
    GraphAdjustRecord Working[kGraphTypes] {};
    std::string strPath;
};

// The review screens' graph of a type, with its current settings copied into out; null
// (out untouched) when the source gives none, or for a type that no review screen shows.
CGraph* GetReviewGraphSettings(int type, GraphSettings* out);
// The review window answers for the graph of a type while it and the main view exist.
using ReviewGraphSource = CGraph* (*)(int type);
void SetReviewGraphSource(ReviewGraphSource source);
