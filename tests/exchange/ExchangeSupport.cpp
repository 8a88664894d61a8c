/*
 * Gives the exchange tests their file bytes, folder listings, a child process with capped file
 * size, and rewritten export files. The two older-writer functions share one path: AsOlderWriter
 * unpacks the export and its companion, blanks the mark, lets the caller's function reorder a list
 * of block places, then packs both under the new name. Failures inside the helpers are gtest
 * failures, so the helpers belong in a running test.
 */
#include "ExchangeSupport.h"

#include "exchange/ExportFile.h"
#include "platform/Files.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_set>

namespace ExchangeTest {

void WriteBytes(const std::string& path, const Bytes& data)
{
    // A failed ASSERT returns from this function only; the caller runs on with the test marked as
    // failed.
    ASSERT_TRUE(Files::WriteAtomic(path, data)) << path;
}

namespace {
const std::set<std::string> kNotCounted = { ".", "..", "Debug.log", "DebugText.log" };
}

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    // A folder that cannot be opened gives the same empty set as an empty one.
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (!kNotCounted.count(e->d_name))
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

int WithFileSizeLimit(uint64_t limit, const std::function<int()>& body)
{
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r { static_cast<rlim_t>(limit), static_cast<rlim_t>(limit) };
        setrlimit(RLIMIT_FSIZE, &r);
        // _exit skips the exit handlers and stdio buffers copied from the parent. The mask turns a
        // result of -1 into 255 and 256 into 0.
        _exit(body() & 0xFF);
    }
    int status = 0;
    // A child killed by a signal ends here too; -1000 lies outside 0 to 255, so no body result can
    // be mistaken for it.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1000;
    return WEXITSTATUS(status);
}

std::vector<RawRecord> RawRecordsOf(const CExportFile& file, std::istream* companion)
{
    std::unique_ptr<CExportEcgRecords> again = companion ? std::make_unique<CExportEcgRecords>(file, *companion)
                                                         : std::make_unique<CExportEcgRecords>(file);
    std::vector<RawRecord> records;
    std::unordered_set<int32_t> read;
    for (const ExportSessionEntry& e : file.Sessions) {
        const int32_t session = e.Record.SessionRecID;
        // A session listed twice is read once, or its records would appear twice.
        if (!read.insert(session).second)
            continue;
        const bool whole = again->ReadSession(session, [&](int32_t trial, const EcgSampleArray& samples) {
            records.push_back({ session, trial, samples });
            return TRUE;
        });
        EXPECT_TRUE(whole) << session << ": " << again->Error();
        if (!whole)
            return {};
    }
    return records;
}

namespace {

// The places (offset, size) of the companion's blocks in its unpacked bytes.
using Blocks = std::vector<std::pair<size_t, size_t>>;

// OlderWritersBackwards and OlderWritersByTrial: the blocks in the order `arrange` puts them.
void AsOlderWriter(
    const std::string& from, const std::string& to, const std::function<void(Blocks&, const Bytes&)>& arrange)
{
    CZelZip zip;
    const std::string unpacked = to + ".unpacked";
    ASSERT_EQ(zip.Unpack(from, unpacked), 0) << zip.Error();
    Bytes image = FileOf(unpacked);
    ASSERT_GE(image.size(), 2516u);
    // The mark: its tag, blocks, length and digest.
    std::fill(image.begin() + 292, image.begin() + 292 + 8 + 4 + 4 + 32, 0);
    WriteBytes(unpacked, image);
    ASSERT_EQ(zip.Pack(unpacked, to), 0) << zip.Error();
    ASSERT_EQ(zip.Unpack(CExportFile::CompanionPath(from), unpacked), 0) << zip.Error();
    const Bytes blocks = FileOf(unpacked);
    Blocks each;
    // A block is a 12-byte head, whose third word counts the samples, and 12 bytes per sample.
    // Counts of 5, 3 and 4 give blocks at 0, 72 and 120, ending at 180.
    for (size_t at = 0; at + 12 <= blocks.size(); at += each.back().second)
        each.emplace_back(at, 12 + 12 * size_t { BlockReader(blocks).U32(at + 8) });
    arrange(each, blocks);
    Bytes arranged;
    for (const auto& [at, size] : each)
        arranged.insert(arranged.end(), blocks.begin() + static_cast<std::ptrdiff_t>(at),
            blocks.begin() + static_cast<std::ptrdiff_t>(at + size));
    // Catches a tail too short for a block head, which the loop above leaves out.
    ASSERT_EQ(arranged.size(), blocks.size());
    WriteBytes(unpacked, arranged);
    ASSERT_EQ(zip.Pack(unpacked, CExportFile::CompanionPath(to)), 0) << zip.Error();
    std::remove(unpacked.c_str());
}

} // namespace

void OlderWritersBackwards(const std::string& from, const std::string& to)
{
    AsOlderWriter(from, to, [](Blocks& blocks, const Bytes&) { std::reverse(blocks.begin(), blocks.end()); });
}

void OlderWritersByTrial(const std::string& from, const std::string& to)
{
    AsOlderWriter(from, to, [](Blocks& blocks, const Bytes& bytes) {
        // Stability keeps the file's order within a trial: blocks of trials 0, 1, 0 come out as
        // first, third, second.
        std::stable_sort(blocks.begin(), blocks.end(), [&](const auto& a, const auto& b) {
            return BlockReader(bytes).U32(a.first + 4) < BlockReader(bytes).U32(b.first + 4);
        });
    });
}

Bytes HalfCompressible(size_t size, uint32_t seed)
{
    Bytes data(size);
    uint32_t x = seed;
    for (uint8_t& b : data) {
        x = x * 1103515245u + 12345u;
        // Takes the digit from the upper bits, as the low bits of such a generator repeat quickly.
        // Seed 1 gives x = 1103527590, then 16838, so '8'.
        b = static_cast<uint8_t>('0' + (x >> 16) % 10);
    }
    return data;
}

} // namespace ExchangeTest
