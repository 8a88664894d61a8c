// The transform's stages with four doubles a vector, for processors that have AVX; built
// with AVX enabled for this file alone, and called only after the processor says it has it.
#include "analysis/FftStagesAvx.h"

#include "analysis/FftStages.h"

namespace {

#if defined(__AVX__)
using Quad = double __attribute__((vector_size(32)));
#else
using Quad = Pair; // a build without AVX never asks for these stages
#endif

} // namespace

bool RunStagesAvx(double* re, double* im, double* workRe, double* workIm, long long n, long long batch, const int* radices,
    int count, const double* twiddles)
{
    const Parts out = RunStages<Quad>({ re, im }, { workRe, workIm }, n, batch, radices, count, twiddles);
    return out.re == workRe;
}
