#pragma once
// Axis steps and labels of the report charts, the classification of a logarithmic
// power against its normal range and the sentence that interprets the balance.
#include "platform/gui/GdiTypes.h"

#include <string>

class CDC;

// A step for an axis of `ticks` ticks that covers `range`, with the decimals its labels
// show. A range that is not a positive finite number (or is too small to be a normal
// float) gives the step 1 with no decimals; ReportRangeUsable tells the charts to draw
// no bars on it.
float ReportAxisStep(float range, int ticks, int* decimals);
bool ReportRangeUsable(float range);
// The value with that many decimals, cut (not rounded).
std::string ReportAxisLabel(float value, int decimals);

// The time axis of a record of `seconds`: how many intervals its ticks divide it into
// (ten; one a second for a record under ten seconds; none for an empty record), and the
// time tick k of them reads: k steps of a tenth of the record's whole seconds, cut to a
// whole second (a record of 305 s reads 00:30 ... 05:00), or k seconds under ten.
int ReportTimeIntervals(long long seconds);
long long ReportTimeAt(long long seconds, int k, int intervals);

// 1 below the range, 2 within (a limit itself is within), 3 above.
enum { ActivityBelow = 1, ActivityWithin = 2, ActivityAbove = 3 };
int ActivityLevel(float value, float low, float high);
// The interpretation of the sympathetic (ln LF) and parasympathetic (ln HF) levels.
std::string BalanceInterpretation(int sympathetic, int parasympathetic);

// Device units per millimetre across (HORZRES, HORZSIZE) or down (VERTRES, VERTSIZE); a
// device that reports no size counts one per unit.
int ReportPerMillimetre(const CDC* dc, int res, int size);

// The four sides of r in a black one-pixel pen; the context's state is kept.
void ReportDrawFrame(CDC* dc, const RECT* r);

// A coordinate from a computed value, truncated toward zero; false (and out untouched)
// when the value is not finite, so that no infinite or undefined value becomes a pixel.
// Finite values beyond 2^28 (far outside any device) are held there, so that the
// coordinate arithmetic after it cannot overflow.
bool ReportPixel(double value, int& out);

// The pen width of a chart's curve: two device units, and no less than 0.3 mm where the
// device reports its size.
int ReportCurveWidth(const CDC* dc);
