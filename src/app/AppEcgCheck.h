#pragma once
// The heart-rate edit screen until the view holds it: made after the objects it works
// with and destroyed before them.
void CreateEcgCheck();
void DestroyEcgCheck();
