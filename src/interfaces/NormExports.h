/* The exports of the normative-data library "norm.dll": plain C functions looked up by
   name, each returning the 12 values of a normative record by value. isMale: only the low
   byte of the argument counts. */
#ifndef ZEL_NORM_EXPORTS_H
#define ZEL_NORM_EXPORTS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NormValues {
    float v[12];
} NormValues;

typedef NormValues (*NormByTypeFn)(int mode, int age, int isMale, int seconds);
typedef NormValues (*NormFn)(int age, int isMale, int seconds);
typedef NormValues (*NormHighFn)(int age, int isMale, int seconds, int zero);

#ifdef __cplusplus
}
#endif

#endif
