/*
 * Builds database pairs on disk and reads them back as comparable text. Opened opens both files of
 * a folder, and AddSessionOf fills them through the program's own calls. Take then bypasses those
 * classes and reads each table with plain SQL over its own connections, so two snapshots can be
 * compared as maps. Copy duplicates a pair under the same file names, so In finds it in the new
 * folder.
 */
#include "PairSupport.h"

#include "context/ZelApp.h"
#include "database/Schema.h"
#include "database/SqlDatabase.h"
#include "database/TrialDefinition.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace Pairs {

Paths In(const std::string& folder)
{
    return { folder + "/zel.mdb", folder + "/zelecg.mdb" };
}

void Copy(const std::string& from, const std::string& to)
{
    fs::create_directories(to);
    // Existing targets are replaced, and a missing source file throws.
    for (const char* name : { "zel.mdb", "zelecg.mdb" })
        fs::copy_file(from + "/" + name, to + "/" + name, fs::copy_options::overwrite_existing);
}

Opened::Opened(const Paths& p)
{
    db.SetPath(p.main);
    // Asked before Open, since a file created by opening would afterwards look like an old one.
    const BOOL madeNew = !db.FileExists();
    db.Open();
    ecg.SetPath(p.ecg);
    // As the program's start matches them: the ECG file takes the pair's mark.
    ecg.MatchMain(db, madeNew, COleDateTime::GetCurrentTime());
}

EcgSampleArray Samples(int n, float base)
{
    EcgSampleArray s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t>(i)] = { base + static_cast<float>(i), i % 7 == 0 ? 75.0f : 0.0f, 1 };
    return s;
}

CTrialData Trial(int index, const COleDateTime& start, int beats)
{
    CTrialData t;
    t.nTrial = index;
    t.fDuration = 120.0f;
    t.Start = start;
    // Even indexes get 820 and odd ones 780, so the default 150 intervals sum to 120000 ms, which
    // matches the 120 s duration.
    for (int i = 0; i < beats; ++i)
        t.Ibi.Add(i % 2 ? 780.0f : 820.0f);
    return t;
}

Keys AddSessionOf(Opened& pair, const std::string& alias, int sex, const std::string& protocolName, int day, int rawSamples)
{
    Keys k;
    std::vector<IdTextItem> found;
    // A client found by alias is reused as it stands, and the sex argument is then ignored.
    if (pair.db.FindClientsByAlias(found, alias)) {
        k.client = found.front().id;
    } else {
        CClientRecord c;
        c.ClientId = alias;
        c.LastName = alias + " person";
        c.Sex = sex;
        k.client = pair.db.AddClient(0, &c);
    }
    CProtocolRecord p;
    if (pair.db.FindProtocolByName(protocolName, &p)) {
        k.protocol = p.ProtocolRecID;
    } else {
        p.Name = protocolName;
        p.Trials.resize(3);
        for (CTrialDefinition& t : p.Trials)
            t.DurationSec = 120.0f;
        EXPECT_TRUE(pair.db.AddProtocol(&p));
        k.protocol = p.ProtocolRecID;
    }
    const COleDateTime start(2025, 1, day, 9, 0, 0);
    CSessionRecord s;
    EXPECT_TRUE(pair.db.AddSession(k.client, k.protocol, &s, start, FALSE, nullptr));
    k.session = s.SessionRecID;
    CTrialData t = Trial(0, start);
    EXPECT_TRUE(pair.db.AddPrimaryData(k.client, k.session, k.protocol, &t, FALSE, theApp.GetRowState()));
    // The day is also the first sample value: day 5 with 60 samples runs from 5 to 64, so sessions
    // of different days differ in raw data.
    EXPECT_NE(pair.ecg.SaveECG(k.client, k.session, k.protocol, 0, Samples(rawSamples, static_cast<float>(day))), 0);
    AdjustBlock block {};
    block[0] = static_cast<uint8_t>(day);
    // An existing row is kept, so after several sessions byte 0 still holds the day of the one
    // that created it.
    if (!pair.db.GetAdjust(k.client, 0, block)) {
        EXPECT_TRUE(pair.db.AddAdjust(k.client, 0, block));
    }
    return k;
}

Rows Take(const Paths& p, int without)
{
    const std::string c = std::to_string(without);
    const struct {
        const char* table;
        bool inEcg;
        std::string where;
    } tables[] = {
        { "Client", false, "\"ClientRecID\" <> " + c },
        { "Protocol", false, "1" },
        { "Session", false, "\"ClientRecID\" <> " + c },
        { "Primary Data", false,
            "\"SessionRecID\" NOT IN (SELECT \"SessionRecID\" FROM \"Session\" WHERE \"ClientRecID\" = " + c + ")" },
        { "Adjust", false, "\"ClientRecID\" <> " + c },
        { "ECG", true, "\"ClientRecID\" <> " + c },
    };
    Rows rows;
    for (const auto& t : tables) {
        CSqlDatabase db;
        EXPECT_TRUE(db.Open(t.inEcg ? p.ecg : p.main, false)) << db.LastError();
        // Each column adds its quoted value and a bar, so 1 and NULL become 1|NULL|. Without
        // quote() a single NULL would turn the whole joined text into NULL.
        std::string values = "''";
        {
            CSqlStatement columns = db.Prepare("SELECT \"name\" FROM pragma_table_info(?1)");
            columns.BindText(1, t.table);
            while (columns.Step() == CSqlStatement::Row)
                values += " || quote(" + Schema::Quote(columns.Text(0).c_str()) + ") || '|'";
        }
        CSqlStatement s = db.Prepare("SELECT rowid, " + values + " FROM " + Schema::Quote(t.table)
            + (without ? " WHERE " + t.where : std::string()) + " ORDER BY rowid");
        EXPECT_TRUE(static_cast<bool>(s)) << db.LastError();
        // Creates the entry even when no row follows, so an empty table still appears in the
        // result.
        auto& table = rows[t.table];
        while (s && s.Step() == CSqlStatement::Row)
            table[s.Int(0)] = s.Text(1);
    }
    return rows;
}

} // namespace Pairs
