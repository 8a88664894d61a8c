#pragma once
// Database files the check and the upgrade are tried on, built with plain SQL: the
// current layout, and an older one whose Client table has "First Name", "Last Name" and
// the client block PreTestData.
#include "platform/BinaryIO.h"

#include <string>

namespace CheckFixtures {

enum class BlockKind { Full, Null, Text, Short, OneShort };

// The five tables of the current layout, empty.
void MakeCurrent(const std::string& path);
// An older file: `clients` clients (keys 4, 7, 9, 12, ...; the third has a marital code
// of 7 and a parents' name of 24 characters), protocol 21, one session each (keys 11,
// 12, ...) with `trialRows` trial rows (keys from 31), and one graph-settings row.
void MakeOld(const std::string& path, int clients, BlockKind block = BlockKind::Full, int trialRows = 2);

void Exec(const std::string& path, const std::string& sql);
// The first column of the first row, as text; the engine's message on a failure.
std::string Query(const std::string& path, const std::string& sql);
int ColumnCount(const std::string& path, const std::string& table);
Bytes FileOf(const std::string& path);

} // namespace CheckFixtures
