#pragma once
// The main database of a benchmark: a fresh file in a working folder of its own in the
// run's folder (Bench::Folder), reached through theApp.Database as the program reaches it.
#include <string>

// Makes the folder its working folder and opens the database there; empty on failure.
std::string OpenBenchDatabase();
// Closes the database and removes the folder.
void CloseBenchDatabase(const std::string& folder);
