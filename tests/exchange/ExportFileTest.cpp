// Export files: the bytes of a fixture's export file and companion, what a reader makes
// of damaged and hostile files, the companion's name and its removal, a disk that fills
// up during an export, and a round trip between two installations.
#include "exchange/ExportFile.h"

#include "../database/DbFixture.h"
#include "ExchangeSupport.h"
#include "database/ECGDatabase.h"
#include "database/TrialDefinition.h"
#include "platform/Files.h"
#include "platform/WorkNames.h"
#include "support/MemoryDevice.h"
#include "support/PeakMemory.h"
#include "support/RecordingProgress.h"
#include "support/TestSupport.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace ExchangeTest;

namespace {

CCheckedArray<float> Series(std::initializer_list<float> values)
{
    CCheckedArray<float> a;
    for (float v : values)
        a.Add(v);
    return a;
}

EcgSampleArray Samples(int n, float base)
{
    EcgSampleArray s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        s[static_cast<size_t>(i)].value = base + static_cast<float>(i) * 0.25f;
        s[static_cast<size_t>(i)].beat = i % 3 == 0 ? 72.5f : 0.0f;
        s[static_cast<size_t>(i)].state = i % 4 == 1 ? 0 : 1;
    }
    return s;
}

std::vector<float> Values(const CCheckedArray<float>& a)
{
    return std::vector<float>(a.begin(), a.end());
}

void PutI32(Bytes& image, size_t offset, int32_t v)
{
    BlockWriter w(image);
    w.PutI32(offset, v);
}

// Offsets in the fixture's image: the header, two trial definitions, the first session
// block with two trial records, the second with none, then the pool.
constexpr size_t kN = 2508, kS = 2512;
constexpr size_t kSession1 = 2516 + 2 * 332;
constexpr size_t kTrial1 = kSession1 + 28;
constexpr size_t kSession2 = kTrial1 + 2 * 44;
constexpr size_t kPool = kSession2 + 28;

} // namespace

class ExportFileTest : public DbTest {
protected:
    ExportFileTest() { ecg.SetPath(dir.File("zelecg.mdb")); }

    struct Fixture {
        int client = 0;
        int protocol = 0;
        std::vector<int32_t> sessions;
    };

    void AddTrial(int client, int protocol, int session, int index, CCheckedArray<float> ibi, CCheckedArray<float> gsr,
        CCheckedArray<float> tmp, const COleDateTime& start)
    {
        CTrialData t;
        t.nTrial = index;
        t.fDuration = 60.0f * static_cast<float>(index + 1);
        t.Start = start;
        t.Ibi = ibi;
        t.Gsr = gsr;
        t.Tmp = tmp;
        ASSERT_TRUE(db->AddPrimaryData(client, session, protocol, &t, FALSE, theApp.GetRowState()));
    }

    // 20-character texts, an 80-character name, a descriptor over 80, two trial
    // definitions, two sessions (the second without trials), three raw records.
    Fixture MakeFixture()
    {
        Fixture f;
        CClientRecord c;
        c.LastName = "Lastname890123456789";
        c.FirstName = "Firstname01234567890";
        c.ClientId = "Alias567890123456789";
        c.City = "Cityname901234567890";
        c.HomePhone = "555-0100";
        c.NoCnildren = "2";
        c.ParentsName = "Parents Names 456789";
        c.ReferredBy = "Dr. Referrer";
        c.SpouseName = "Spouse";
        c.State = "State";
        c.Street = "Long Street 12 and more";
        c.WorkPhone = "555-0199";
        c.Zip = "12345";
        c.Marital = 2;
        c.Sex = 1;
        c.Birthday.SetDate(1962, 3, 5);
        f.client = db->AddClient(0, &c);
        CProtocolRecord p;
        p.Name = std::string(80, 'N');
        p.Name.replace(0, 9, "Protocol ");
        p.Descriptor = std::string(100, 'd');
        p.Questionary = 1;
        for (int i = 0; i < 2; ++i) {
            CTrialDefinition t;
            t.DurationSec = 120.0f + static_cast<float>(i);
            t.ShowAtStart = i;
            t.ShowAtEnd = 1 - i;
            SetTrialName(t, "Trial " + std::to_string(i + 1));
            SetTrialDescription(t, "Breathe slowly");
            p.Trials.push_back(t);
        }
        EXPECT_TRUE(db->AddProtocol(&p));
        f.protocol = p.ProtocolRecID;
        const int s1 = NewSession(f.client, f.protocol, COleDateTime(2024, 5, 6, 10, 30, 0));
        const int s2 = NewSession(f.client, f.protocol, COleDateTime(2024, 5, 7, 11, 0, 0));
        AddTrial(f.client, f.protocol, s1, 0, Series({ 812.5f, 790.0f, 805.25f }), Series({ 1.5f, 1.75f }),
            Series({ 31.0f }), COleDateTime(2024, 5, 6, 10, 31, 0));
        // A row of the older format keeps its results.
        const int old = NewTrialRow(f.client, f.protocol, s1, 1, 180.0f);
        CSqlStatement up = Sql("UPDATE \"Primary Data\" SET \"HRT\" = ?, \"ZEL\" = ?, \"Date Created\" = ? "
                               "WHERE \"TestRecID\" = ?");
        Bytes hrt, zel;
        for (float v : { 900.0f, 910.0f }) {
            StreamWriter w;
            w.F32(v);
            hrt.insert(hrt.end(), w.data.begin(), w.data.end());
        }
        for (int i = 0; i < 13; ++i) {
            StreamWriter w;
            w.F32(static_cast<float>(i) + 0.5f);
            zel.insert(zel.end(), w.data.begin(), w.data.end());
        }
        up.BindBlob(1, hrt);
        up.BindBlob(2, zel);
        up.BindDouble(3, COleDateTime(2024, 5, 6, 10, 35, 0).m_dt);
        up.BindInt(4, old);
        EXPECT_TRUE(up.Run());
        EXPECT_GT(ecg.SaveECG(f.client, s1, f.protocol, 0, Samples(5, 1.0f)), 0);
        EXPECT_GT(ecg.SaveECG(f.client, s1, f.protocol, 1, Samples(3, -2.0f)), 0);
        EXPECT_GT(ecg.SaveECG(f.client, s2, f.protocol, 0, Samples(4, 100.0f)), 0);
        // A record of another protocol's session stays out.
        const int other = NewProtocol("Other");
        const int s3 = NewSession(f.client, other, COleDateTime(2024, 5, 8, 9, 0, 0));
        EXPECT_GT(ecg.SaveECG(f.client, s3, other, 0, Samples(7, 5.0f)), 0);
        f.sessions = { s1, s2 };
        return f;
    }

    Bytes Unpacked(const std::string& packed)
    {
        CZelZip zip;
        EXPECT_EQ(zip.Unpack(packed, dir.File("unpacked")), 0) << zip.Error();
        Bytes data = FileOf(dir.File("unpacked"));
        std::remove(dir.File("unpacked").c_str());
        return data;
    }

    // The fixture written as visit.exp with its companion, and the two images unpacked.
    struct Images {
        Bytes image;
        Bytes companion;
    };
    Images WriteFixture()
    {
        const Fixture f = MakeFixture();
        CExportFile out(db, &ecg);
        EXPECT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("visit.exp"))) << out.Error();
        return { Unpacked(dir.File("visit.exp")), Unpacked(dir.File("visitecg.ex_")) };
    }

    // Packs an image as the export file `name` (and, when given, a companion image).
    void PackImage(const std::string& name, const Bytes& image)
    {
        WriteBytes(dir.File("image"), image);
        CZelZip zip;
        ASSERT_EQ(zip.Pack(dir.File("image"), dir.File(name)), 0) << zip.Error();
        std::remove(dir.File("image").c_str());
    }

    CECGDatabase ecg;
};

// tests/data/exchange/visit.img and visitecg.img: the unpacked export file and companion
// of the fixture. To make them again after a deliberate change of the layout, run this
// test with ZEL_REGENERATE_GOLDEN=1.
TEST_F(ExportFileTest, TheFixtureIsWrittenByteForByteAndReadBack)
{
    const Fixture f = MakeFixture();
    CExportFile out(db, &ecg);
    // Saved for others: as the umask gives a new file.
    const mode_t mask = umask(027);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("visit.exp"))) << out.Error();
    umask(mask);
    EXPECT_EQ(out.strFileName, "visit.exp");
    EXPECT_EQ(out.strFilePath, dir.File("visit.exp"));
    EXPECT_EQ(out.strEcgFileName, "visitecg.ex_");
    EXPECT_EQ(out.strEcgFilePath, dir.File("visitecg.ex_"));
    for (const char* name : { "visit.exp", "visitecg.ex_" }) {
        struct stat st { };
        ASSERT_EQ(stat(dir.File(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
    const Bytes image = Unpacked(dir.File("visit.exp"));
    const Bytes companion = Unpacked(dir.File("visitecg.ex_"));
    if (std::getenv("ZEL_REGENERATE_GOLDEN")) {
        WriteBytes(TestDataPath("exchange/visit.img"), image);
        WriteBytes(TestDataPath("exchange/visitecg.img"), companion);
    }
    EXPECT_EQ(image, FileOf(TestDataPath("exchange/visit.img")));
    EXPECT_EQ(companion, FileOf(TestDataPath("exchange/visitecg.img")));
    EXPECT_EQ(image.size(), kPool + 4 + 4 * (3 + 2 + 1 + 2 + 13));
    EXPECT_EQ(companion.size(), 3 * 12 + 12 * (5 + 3 + 4));
    EXPECT_EQ(Entries(dir.Path()),
        (std::set<std::string> { "zel.mdb", "zel.mdb.lock", "zelecg.mdb", "visit.exp", "visitecg.ex_" }));

    CExportFile in;
    ASSERT_TRUE(in.Read(dir.File("visit.exp"))) << in.Error();
    EXPECT_EQ(in.Client.ClientRecID, f.client);
    EXPECT_EQ(in.Client.LastName, "Lastname890123456789");
    EXPECT_EQ(in.Client.FirstName, "Firstname01234567890");
    EXPECT_EQ(in.Client.ClientId, "Alias567890123456789");
    EXPECT_EQ(in.Client.City, "Cityname901234567890");
    EXPECT_EQ(in.Client.ParentsName, "Parents Names 456789");
    EXPECT_EQ(in.Client.Street, "Long Street 12 and ");
    EXPECT_EQ(in.Client.Zip, "12345");
    EXPECT_EQ(in.Client.Marital, 2);
    EXPECT_EQ(in.Client.Sex, 1);
    EXPECT_EQ(in.Client.Birthday, COleDateTime(1962, 3, 5, 0, 0, 0));
    EXPECT_EQ(in.Protocol.Name.size(), 80u);
    EXPECT_EQ(in.Protocol.Name.substr(0, 9), "Protocol ");
    EXPECT_EQ(in.Protocol.Descriptor, std::string(80, 'd'));
    EXPECT_EQ(in.Protocol.ProtocolRecID, f.protocol);
    EXPECT_EQ(in.Protocol.Questionary, 1);
    ASSERT_EQ(in.Protocol.Trials.size(), 2u);
    EXPECT_EQ(GetTrialName(in.Protocol.Trials[1]), "Trial 2");
    EXPECT_EQ(in.Protocol.Trials[1].DurationSec, 121.0f);
    EXPECT_EQ(in.Protocol.Trials[1].ShowAtStart, 1);
    ASSERT_EQ(in.Sessions.size(), 2u);
    EXPECT_EQ(in.Sessions[0].Record.SessionRecID, f.sessions[0]);
    EXPECT_EQ(in.Sessions[0].Record.DateCreated, COleDateTime(2024, 5, 6, 10, 30, 0));
    ASSERT_EQ(in.Sessions[0].Trials.size(), 2u);
    const CTrialData& t0 = in.Sessions[0].Trials[0];
    EXPECT_EQ(Values(t0.Ibi), (std::vector<float> { 812.5f, 790.0f, 805.25f }));
    EXPECT_EQ(Values(t0.Gsr), (std::vector<float> { 1.5f, 1.75f }));
    EXPECT_EQ(Values(t0.Tmp), (std::vector<float> { 31.0f }));
    EXPECT_TRUE(t0.Results.IsEmpty());
    EXPECT_EQ(t0.fDuration, 60.0f);
    EXPECT_EQ(t0.Start, COleDateTime(2024, 5, 6, 10, 31, 0));
    const CTrialData& t1 = in.Sessions[0].Trials[1];
    EXPECT_EQ(t1.nTrial, 1);
    EXPECT_EQ(Values(t1.Ibi), (std::vector<float> { 900.0f, 910.0f }));
    ASSERT_EQ(t1.Results.GetSize(), 13);
    EXPECT_EQ(t1.Results[12], 12.5f);
    EXPECT_EQ(in.Sessions[0].TrialRecords[1].nFirstValue, 6);
    EXPECT_EQ(in.Sessions[1].Record.nTrials, 0);
    EXPECT_TRUE(in.Sessions[1].Trials.empty());
    ASSERT_EQ(in.EcgRecordCount(), 3u);
    const std::vector<RawRecord> raw = RawRecordsOf(in);
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(raw[1].session, f.sessions[0]);
    EXPECT_EQ(raw[1].trial, 1);
    EXPECT_EQ(raw[2].session, f.sessions[1]);
    EXPECT_TRUE(SameSamples(raw[1].samples, Samples(3, -2.0f)));

    // A second read of another file leaves nothing of the first.
    CExportFile small(db, &ecg);
    ASSERT_TRUE(small.Write(f.client, f.protocol, { f.sessions[1] }, dir.File("second.exp")));
    ASSERT_TRUE(in.Read(dir.File("second.exp")));
    ASSERT_EQ(in.Sessions.size(), 1u);
    EXPECT_TRUE(in.Sessions[0].Trials.empty());
    EXPECT_EQ(in.EcgRecordCount(), 1u);
    EXPECT_EQ(Entries(dir.Path()).size(), 7u) << "no temporary left";
}

TEST_F(ExportFileTest, DamagedAndHostileFilesAreRefusedWithAnEmptyObjectAndNoTemporaryLeft)
{
    const auto [image, companion] = WriteFixture();

    struct Case {
        const char* what;
        size_t offset; // where `value` goes into the image
        int32_t value;
    };
    const Case cases[] = {
        { "N huge", kN, INT32_MAX },
        { "N negative", kN, -1 },
        { "N past the end", kN, 20 },
        { "S huge", kS, INT32_MAX },
        { "S negative", kS, INT32_MIN },
        { "S past the end", kS, 200 },
        { "T huge", kSession1, INT32_MAX },
        { "T negative", kSession1, -2 },
        { "T past the end", kSession1, 40 },
        { "an interval count huge", kTrial1 + 24, INT32_MAX },
        { "an interval count negative", kTrial1 + 24, -1 },
        { "a GSR count past the pool", kTrial1 + 44 + 28, 50 },
        { "a result count past the pool", kTrial1 + 44 + 36, 14 },
        { "a first-value index negative", kTrial1 + 44 + 40, -6 },
        { "a first-value index past the pool", kTrial1 + 44 + 40, 9 },
        { "B not a multiple of 4", kPool, 83 },
        { "B past the end", kPool, 88 },
        { "B huge", kPool, -4 },
        { "trials claiming more values in all than the pool, each inside it", kTrial1 + 24, 15 },
    };
    const std::set<std::string> before = Entries(dir.Path());
    for (const Case& c : cases) {
        Bytes bad = image;
        PutI32(bad, c.offset, c.value);
        PackImage("bad.exp", bad);
        CExportFile in;
        EXPECT_FALSE(in.Read(dir.File("bad.exp"))) << c.what;
        EXPECT_FALSE(in.Error().empty()) << c.what;
        EXPECT_TRUE(in.Client.LastName.empty() && in.Protocol.Name.empty() && in.Protocol.Trials.empty()
            && in.Sessions.empty() && in.EcgOf.empty())
            << c.what << ": the object is empty";
    }
    {
        // Cut anywhere: refused.
        for (const size_t size : { size_t { 100 }, size_t { 2515 }, kTrial1 + 10, kPool + 2, image.size() - 1 }) {
            PackImage("bad.exp", Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size)));
            CExportFile in;
            EXPECT_FALSE(in.Read(dir.File("bad.exp"))) << size;
            EXPECT_TRUE(in.Sessions.empty()) << size;
        }
        WriteText(dir.File("bad.exp"), "not a packed file at all");
        CExportFile in;
        EXPECT_FALSE(in.Read(dir.File("bad.exp")));
        EXPECT_FALSE(in.Read(dir.File("missing.exp")));
    }

    // Companions: damaged or belonging to another export give no raw records; the export
    // file itself reads.
    PackImage("bad.exp", image);
    struct EcgCase {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    const EcgCase ecgCases[] = {
        { "a sample count huge", 8, 0xFFFFFFFF },
        { "a sample count past the end", 8, 15 },
        { "a session id beyond int", 0, 0x80000000u },
        { "a trial number beyond int", 4, 0x80000001u },
        { "a record of a session the file does not hold (a stale companion)", 12 + 60, 999 },
    };
    for (const EcgCase& c : ecgCases) {
        Bytes bad = companion;
        BlockWriter(bad).PutU32(c.offset, c.value);
        PackImage("badecg.ex_", bad);
        CExportFile in;
        ASSERT_TRUE(in.Read(dir.File("bad.exp"))) << c.what;
        EXPECT_EQ(in.Sessions.size(), 2u) << c.what;
        EXPECT_TRUE(in.EcgOf.empty()) << c.what;
        EXPECT_NE(in.EcgNotice().find("does not hold the raw records written with"), std::string::npos) << c.what;
    }
    // Damage is told. In an older writer's file (no mark) the raw records before the
    // damage are read; a companion that does not unpack gives none.
    Bytes older = image;
    std::fill(older.begin() + 292, older.begin() + 292 + 8 + 4 + 4 + 32, 0);
    const std::string badEcg = dir.File("badecg.ex_");
    struct DamageCase {
        const char* what;
        bool marked;
        bool packedCut; // the packed data cut short, else the last record
        size_t kept;
        std::string notice;
    };
    const DamageCase damage[] = {
        { "marked, the last record cut short", true, false, 0, " does not hold the raw records written with " },
        { "marked, the packed data cut short", true, true, 0,
            " is damaged (" + badEcg + " ends within its packed data); the sessions are read without raw records." },
        { "an older writer's, the last record cut short", false, false, 2,
            " is damaged; only the 2 raw records before the damage are read." },
        { "an older writer's, the packed data cut short", false, true, 0,
            " ends within its packed data); the sessions are read without raw records." },
    };
    for (const DamageCase& c : damage) {
        PackImage("bad.exp", c.marked ? image : older);
        if (c.packedCut) {
            PackImage("badecg.ex_", companion);
            ASSERT_EQ(truncate(badEcg.c_str(), Files::Size(badEcg) - 10), 0);
        } else {
            PackImage("badecg.ex_", Bytes(companion.begin(), companion.end() - 5));
        }
        CExportFile in;
        ASSERT_TRUE(in.Read(dir.File("bad.exp"))) << c.what;
        EXPECT_EQ(in.Sessions.size(), 2u) << c.what;
        EXPECT_EQ(in.EcgRecordCount(), c.kept) << c.what;
        if (c.kept == 2) {
            const std::vector<RawRecord> raw = RawRecordsOf(in);
            ASSERT_EQ(raw.size(), 2u);
            EXPECT_EQ(raw[0].samples.size(), 5u);
            EXPECT_EQ(raw[1].samples.size(), 3u);
        }
        EXPECT_NE(in.EcgNotice().find(c.notice), std::string::npos) << c.what << ": " << in.EcgNotice();
        EXPECT_EQ(in.EcgNotice().rfind(badEcg, 0), 0u) << in.EcgNotice();
    }
    // None at all stays unsaid.
    std::remove(badEcg.c_str());
    CExportFile alone;
    ASSERT_TRUE(alone.Read(dir.File("bad.exp")));
    EXPECT_EQ(alone.EcgNotice(), "");

    std::set<std::string> after = Entries(dir.Path());
    after.erase("bad.exp");
    after.erase("badecg.ex_");
    EXPECT_EQ(after, before) << "no temporary left";
}

// A companion damaged on its way (a byte of its packed file changed) is told damaged, with
// the reason the unpacking gives, and gives no raw records, marked or not: what the damage
// made of the bytes unpacked before it showed (a record of another session, a count beyond
// the file) never makes it the companion of another export. A change that leaves the
// records as they were (the header's length, the padding bits of the stream's last byte)
// reads them whole. The records are larger than a piece of the unpacking, so that bytes
// the damage changed reach the reader before the stream's check fails.
TEST_F(ExportFileTest, ACompanionDamagedInItsPackedBytesIsToldDamaged)
{
    const int client = NewClient("Damage", "Dora", "dd");
    const int protocol = NewProtocol("Long", 4);
    std::vector<int32_t> sessions;
    uint32_t noise = 12345;
    for (int k = 0; k < 2; ++k) {
        sessions.push_back(NewSession(client, protocol, COleDateTime(2024, 6, 1 + k, 9, 0, 0)));
        for (int t = 0; t < 4; ++t) {
            EcgSampleArray record = Samples(8000, static_cast<float>(t));
            for (EcgSample& e : record) {
                noise = noise * 1103515245u + 12345u;
                e.value += static_cast<float>(noise >> 24);
            }
            ASSERT_GT(ecg.SaveECG(client, sessions.back(), protocol, t, record), 0);
        }
    }
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(client, protocol, sessions, dir.File("long.exp"))) << out.Error();
    const Bytes image = Unpacked(dir.File("long.exp"));
    Bytes older = image;
    std::fill(older.begin() + 292, older.begin() + 292 + 8 + 4 + 4 + 32, 0);
    const std::string badEcg = dir.File("badecg.ex_");
    const Bytes packed = FileOf(dir.File("longecg.ex_"));
    ASSERT_GT(packed.size(), 100000u);
    for (const bool marked : { true, false }) {
        PackImage("bad.exp", marked ? image : older);
        WriteBytes(badEcg, packed);
        CExportFile whole;
        ASSERT_TRUE(whole.Read(dir.File("bad.exp")));
        ASSERT_EQ(whole.EcgRecordCount(), 8u);
        const std::vector<RawRecord> wholeRecords = RawRecordsOf(whole);
        ASSERT_EQ(wholeRecords.size(), 8u);
        std::map<std::string, int> told; // the notices other than damage, by how often
        for (size_t at = 0; at < packed.size(); at += at < 64 ? 1 : packed.size() / 150) {
            if (at == 7)
                continue; // the padding byte, which no reader looks at
            Bytes bad = packed;
            bad[at] ^= 0x5A;
            WriteBytes(badEcg, bad);
            CExportFile in;
            ASSERT_TRUE(in.Read(dir.File("bad.exp"))) << at;
            ASSERT_EQ(in.Sessions.size(), 2u) << at;
            if (in.EcgRecordCount() == whole.EcgRecordCount() && in.EcgNotice().empty()) {
                const std::vector<RawRecord> records = RawRecordsOf(in);
                ASSERT_EQ(records.size(), wholeRecords.size()) << at;
                for (size_t r = 0; r < records.size(); ++r)
                    EXPECT_TRUE(SameSamples(records[r].samples, wholeRecords[r].samples)) << at << ", record " << r;
                continue;
            }
            EXPECT_TRUE(in.EcgRecordCount() == 0 && in.EcgOf.empty()) << (marked ? "marked" : "older") << ", " << at;
            const std::string notice = in.EcgNotice();
            if (notice.rfind(badEcg + " is damaged (", 0) != 0
                || notice.find("; the sessions are read without raw records.") == std::string::npos)
                ++told[notice];
        }
        std::string others;
        for (const auto& [notice, n] : told)
            others += std::to_string(n) + " x " + notice + "\n";
        EXPECT_TRUE(told.empty()) << (marked ? "marked" : "older") << ":\n" << others;
    }
}

// AsCarried gives each text of a client as an export file carries it, as a file written
// and read back has it: cut to its field in Windows-1252, without control characters,
// with '?' for what that has no form of; printable ASCII that fits is left as it is.
TEST_F(ExportFileTest, AClientAsCarriedIsTheClientAFileWrittenAndReadHolds)
{
    CClientRecord c;
    c.City = "Cityname9012345678901";         // 21: cut
    c.ClientId = "A\x01" "1";                  // a control character
    c.FirstName = "J\xC3\xBCrgen";             // a letter of Windows-1252
    c.LastName = "Li \xE6\x9D\x8E";            // one it has no form of
    c.HomePhone = "12345678901234567890";     // exactly its field
    c.Street = "Main\x7FStreet";              // DEL
    c.Zip = "\xC3\xBC" + std::string(19, 'z'); // 20 characters, 21 bytes
    c.State = "";
    c.SpouseName = "Tab\tbed";
    const int client = db->AddClient(0, &c);
    const int protocol = NewProtocol("Carried");
    const int session = NewSession(client, protocol, COleDateTime(2024, 5, 6, 10, 30, 0));
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(client, protocol, { session }, dir.File("carried.exp"))) << out.Error();
    CExportFile in;
    ASSERT_TRUE(in.Read(dir.File("carried.exp"))) << in.Error();
    ASSERT_TRUE(db->GetClient(client, &c));
    const CClientRecord carried = CExportFile::AsCarried(c);
    const std::string CClientRecord::*texts[] = { &CClientRecord::City, &CClientRecord::ClientId,
        &CClientRecord::FirstName, &CClientRecord::HomePhone, &CClientRecord::LastName, &CClientRecord::NoCnildren,
        &CClientRecord::ParentsName, &CClientRecord::ReferredBy, &CClientRecord::SpouseName, &CClientRecord::State,
        &CClientRecord::Street, &CClientRecord::WorkPhone, &CClientRecord::Zip };
    for (const auto field : texts)
        EXPECT_EQ(carried.*field, in.Client.*field) << c.*field;
    EXPECT_EQ(carried.City, "Cityname901234567890");
    EXPECT_EQ(carried.ClientId, "A1");
    EXPECT_EQ(carried.FirstName, c.FirstName);
    EXPECT_EQ(carried.LastName, "Li ?");
    EXPECT_EQ(carried.HomePhone, c.HomePhone);
    EXPECT_EQ(carried.Street, "MainStreet");
    EXPECT_EQ(carried.Zip, c.Zip);
}

// A companion that is there and sound is read whole whatever room the working folder has
// left: its raw records are parsed as it unpacks and take none on the disk. (Here no file
// may grow beyond 1 MB, the companion unpacks to 2.4 MB.)
TEST_F(ExportFileTest, ASoundCompanionIsReadWholeWhateverRoomTheFolderHasLeft)
{
    const Fixture f = MakeFixture();
    constexpr int kBig = 200000;
    ASSERT_GT(ecg.SaveECG(f.client, f.sessions[1], f.protocol, 1, Samples(kBig, 3.0f)), 0);
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("big.exp"))) << out.Error();
    ASSERT_GT(Unpacked(dir.File("bigecg.ex_")).size(), size_t { 2 } << 20);
    const std::set<std::string> before = Entries(dir.Path());
    const int result = WithFileSizeLimit(1 << 20, [&] {
        CExportFile in;
        if (!in.Read(dir.File("big.exp")))
            return 2;
        size_t samples = 0;
        for (const RawRecord& r : RawRecordsOf(in))
            samples += r.samples.size();
        return samples == kBig + 5 + 3 + 4 && in.EcgNotice().empty() ? 1 : 3;
    });
    EXPECT_EQ(result, 1) << "2: not read, 3: without all its raw records";
    EXPECT_EQ(Entries(dir.Path()), before) << "no temporary left";
}

namespace {

// Notes the program's work files in the folder at every step of a job.
class WorkFilesSeen final : public IProgress {
public:
    explicit WorkFilesSeen(std::string watched)
        : folder(std::move(watched))
    {
    }
    void SetRange(int) override { Look(); }
    void SetPos(int pos) override
    {
        nPos = pos;
        Look();
    }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return false; }

    std::set<std::string> seen;

private:
    void Look()
    {
        for (const std::string& name : Entries(folder))
            if (name.rfind(WorkNames::kMark, 0) == 0)
                seen.insert(name);
    }
    std::string folder;
    int nPos = 0;
};

} // namespace

// A read unpacks the export file into one temporary of the working folder, named with the
// work mark once, and its companion into none.
TEST_F(ExportFileTest, AReadUnpacksIntoOneTemporaryNamedWithTheMarkOnce)
{
    const Fixture f = MakeFixture();
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("visit.exp")));
    WorkFilesSeen watch(dir.Path());
    CExportFile in;
    ASSERT_TRUE(in.Read(dir.File("visit.exp"), &watch)) << in.Error();
    EXPECT_EQ(in.EcgRecordCount(), 3u);
    ASSERT_EQ(watch.seen.size(), 1u);
    const std::string& temp = *watch.seen.begin();
    EXPECT_TRUE(WorkNames::IsWorkName(temp)) << temp;
    EXPECT_EQ(temp.find(WorkNames::kMark, 1), std::string::npos) << temp;
    EXPECT_EQ(temp.rfind(std::string(WorkNames::kMark) + "zel-import-", 0), 0u) << temp;
}

// A companion that goes on past its raw records with zeros, as much as its header claims
// (256 MiB here, from a packed file of a few hundred KB), is not unpacked past them: the
// zeros are no record of the file's, so the unpacking stops at the first of them, having
// written nothing to the disk, and the user is told that the companion is not the file's.
// So for the file of this writer, whose mark says what the companion holds, and for one of
// an older writer, without it.
TEST_F(ExportFileTest, ACompanionGoingOnWithZerosIsNotUnpackedPastItsRecords)
{
    const auto [image, companion] = WriteFixture();
    constexpr uint64_t kClaimed = 256ull << 20;
    WriteBytes(dir.File("image"), companion);
    ASSERT_EQ(truncate(dir.File("image").c_str(), static_cast<off_t>(kClaimed)), 0);
    CZelZip zip;
    ASSERT_EQ(zip.Pack(dir.File("image"), dir.File("zerosecg.ex_")), Z_OK) << zip.Error();
    std::remove(dir.File("image").c_str());
    ASSERT_LT(Files::Size(dir.File("zerosecg.ex_")), 1 << 20);
    for (const bool marked : { true, false }) {
        SCOPED_TRACE(marked ? "marked" : "an older writer's");
        Bytes head = image;
        if (!marked)
            std::fill(head.begin() + 292, head.begin() + 292 + 8 + 4 + 4 + 32, 0);
        PackImage("zeros.exp", head);
        const std::set<std::string> before = Entries(dir.Path());
        const int result = WithFileSizeLimit(1 << 20, [&] {
            PeakMemory peak;
            peak.Reset();
            CExportFile in;
            if (!in.Read(dir.File("zeros.exp")) || in.Sessions.size() != 2)
                return 2;
            if (!in.EcgOf.empty() || in.EcgNotice().find("does not hold the raw records written with") == std::string::npos)
                return 3;
            return peak.PeakMB() < 32.0 ? 1 : 4;
        });
        EXPECT_EQ(result, 1) << "2: not read, 3: not told, 4: memory";
        EXPECT_EQ(Entries(dir.Path()), before) << "no temporary left";
    }
}

// A companion whose header claims room enough for a raw record larger than a row of the
// database can hold (its engine's largest row less the row's other columns: one of 100
// million samples, 1.2 GB, or of 83,333,333, just under 1e9 bytes, here from a file of 2
// MB) is refused at that record's head, before anything of it is held, and the user is
// told why; the export file reads.
TEST_F(ExportFileTest, ARawRecordLargerThanARowHoldsIsRefusedAtItsHeadAndTold)
{
    const Fixture f = MakeFixture();
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("visit.exp")));
    // A file of an older writer, without the mark of its companion.
    Bytes image = Unpacked(dir.File("visit.exp"));
    std::fill(image.begin() + 292, image.begin() + 292 + 8 + 4 + 4 + 32, 0);
    PackImage("huge.exp", image);
    const Bytes written = Unpacked(dir.File("visitecg.ex_"));
    EXPECT_EQ(CExportFile::LargestRecordBytes(db->dbDVX->MaxBlobBytes()), 1000000000u - 1024u);
    for (const uint32_t claimed : { 100000000u, 83333333u }) {
        SCOPED_TRACE(claimed);
        Bytes companion = written;
        StreamWriter head;
        head.U32(static_cast<uint32_t>(f.sessions[0]));
        head.U32(1);
        head.U32(claimed);
        companion.insert(companion.end(), head.data.begin(), head.data.end());
        const Bytes filling = HalfCompressible(4 << 20);
        companion.insert(companion.end(), filling.begin(), filling.end());
        PackImage("hugeecg.ex_", companion);
        Bytes packed = FileOf(dir.File("hugeecg.ex_"));
        BlockWriter(packed).PutU32(8, 1250000000u);
        WriteBytes(dir.File("hugeecg.ex_"), packed);
        PeakMemory peak;
        peak.Reset();
        CExportFile in;
        in.nLargestRecordBytes = CExportFile::LargestRecordBytes(db->dbDVX->MaxBlobBytes());
        ASSERT_TRUE(in.Read(dir.File("huge.exp"))) << in.Error();
        EXPECT_EQ(in.Sessions.size(), 2u);
        EXPECT_TRUE(in.EcgOf.empty());
        EXPECT_EQ(in.EcgNotice(),
            dir.File("hugeecg.ex_") + " claims a raw record of " + std::to_string(claimed)
                + " samples, more than a raw record can hold; the sessions are read without raw records.");
        EXPECT_LT(peak.PeakMB(), 64.0);
    }
}

// A read takes from the companion which sessions and trials have raw records and how many
// samples they hold, and keeps none of the samples: its memory does not grow with them,
// whether they are many small records (400,000 of one sample) or a few large ones (two
// of 1.5 million samples, 36 MB). A Get reads them again as it stores them.
TEST_F(ExportFileTest, AReadKeepsNoSampleOfTheCompanionWhateverItHolds)
{
    const auto [image, companion] = WriteFixture();
    // An older writer's file, without the mark: its companion is what this test writes.
    Bytes older = image;
    std::fill(older.begin() + 292, older.begin() + 292 + 8 + 4 + 4 + 32, 0);
    PackImage("many.exp", older);
    const uint32_t sessions[] = { BlockReader(image).U32(kSession1 + 4), BlockReader(image).U32(kSession2 + 4) };
    struct Case {
        const char* what;
        uint32_t records;
        uint32_t samples; // each
    };
    const Case cases[] = {
        { "400,000 records of one sample", 400000, 1 },
        { "two records of 1.5 million samples", 2, 1500000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            StreamWriter blocks;
            for (uint32_t r = 0; r < c.records; ++r) {
                blocks.U32(sessions[r % 2]);
                blocks.U32(r % 2);
                blocks.U32(c.samples);
                for (uint32_t i = 0; i < c.samples; ++i) {
                    blocks.F32(static_cast<float>((r + i) % 997));
                    blocks.F32(i % 250 == 0 ? 70.0f : 0.0f);
                    blocks.U8(1);
                    blocks.U8(0);
                    blocks.U16(0);
                }
            }
            PackImage("manyecg.ex_", blocks.data);
        }
        PeakMemory peak;
        peak.Reset();
        CExportFile in;
        ASSERT_TRUE(in.Read(dir.File("many.exp"))) << in.Error();
        EXPECT_LT(peak.PeakMB(), 16.0);
        EXPECT_EQ(in.EcgNotice(), "");
        EXPECT_EQ(in.EcgRecordCount(), c.records);
        uint64_t samples = 0;
        for (const auto& [session, of] : in.EcgOf)
            samples += of.nSamples;
        EXPECT_EQ(samples, uint64_t { c.records } * c.samples);
        if (c.records == 2) {
            const std::vector<RawRecord> raw = RawRecordsOf(in);
            ASSERT_EQ(raw.size(), 2u);
            EXPECT_EQ(raw[1].samples.size(), c.samples);
            EXPECT_EQ(raw[1].samples[10].value, 11.0f);
        }
    }
}

namespace {

// Memory runs out (std::bad_alloc) at the job's n-th question whether to stop (0: never);
// counts the questions.
class MemoryRunsOutAt final : public IProgress {
public:
    explicit MemoryRunsOutAt(int n)
        : nAt(n)
    {
    }
    void SetRange(int) override { }
    void SetPos(int) override { }
    int GetPos() const override { return 0; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override
    {
        if (++asked == nAt)
            throw std::bad_alloc();
        return false;
    }
    mutable int asked = 0;

private:
    int nAt;
};

} // namespace

// Memory that runs out anywhere in a read (the export file's unpacking, its sessions, its
// companion) fails the read with the reason: an empty object, and no temporary left.
TEST_F(ExportFileTest, MemoryThatRunsOutDuringAReadFailsItWithTheReason)
{
    WriteFixture();
    const std::string path = dir.File("visit.exp");
    MemoryRunsOutAt counting(0);
    {
        CExportFile in;
        ASSERT_TRUE(in.Read(path, &counting)) << in.Error();
    }
    ASSERT_GT(counting.asked, 2);
    const std::set<std::string> before = Entries(dir.Path());
    for (const int at : { 1, counting.asked / 2, counting.asked }) {
        SCOPED_TRACE(at);
        MemoryRunsOutAt progress(at);
        CExportFile in;
        EXPECT_FALSE(in.Read(path, &progress));
        EXPECT_EQ(in.Error(), "There is not enough memory to read " + path + ".");
        EXPECT_TRUE(in.Client.LastName.empty() && in.Sessions.empty() && in.EcgOf.empty() && in.EcgNotice().empty());
        EXPECT_EQ(Entries(dir.Path()), before) << "no temporary left";
    }
}

// The export file carries the mark of the companion written with it (in header bytes that
// readers pass over): a companion of another export, or an older one left beside a file
// written without raw records, is said and left out, never read with the wrong sessions.
// A file of an older writer, without the mark, still reads its companion.
TEST_F(ExportFileTest, ACompanionNotWrittenWithTheFileIsSaidAndLeftOut)
{
    const Fixture f = MakeFixture();
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("both.exp")));
    ASSERT_TRUE(out.Write(f.client, f.protocol, { f.sessions[0] }, dir.File("first.exp")));
    const Bytes image = Unpacked(dir.File("both.exp"));
    Bytes unmarked = image;
    for (size_t i = 292; i < 292 + 48; ++i)
        unmarked[i] = 0;
    PackImage("older.exp", unmarked);
    Bytes unmarkedFirst = Unpacked(dir.File("first.exp"));
    for (size_t i = 292; i < 292 + 48; ++i)
        unmarkedFirst[i] = 0;
    PackImage("olderfirst.exp", unmarkedFirst);
    const Bytes bothCompanion = FileOf(dir.File("bothecg.ex_"));
    const Bytes firstCompanion = FileOf(dir.File("firstecg.ex_"));
    // Written again without raw records, an older companion left beside it.
    ecg.DeleteClientECG(f.client);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("none.exp")));
    ASSERT_EQ(Files::Size(dir.File("noneecg.ex_")), -1);

    struct Case {
        const char* what;
        const char* file;
        const Bytes* companion;
        size_t records; // 0: left out and said
    };
    const Case cases[] = {
        { "its own companion", "both.exp", &bothCompanion, 3 },
        { "the companion of an export of fewer sessions", "both.exp", &firstCompanion, 0 },
        { "the companion of an export of more sessions", "first.exp", &bothCompanion, 0 },
        { "an older companion beside a file without raw records", "none.exp", &bothCompanion, 0 },
        { "an older writer's file with its companion", "older.exp", &bothCompanion, 3 },
        { "an older writer's file with a companion of records it has", "older.exp", &firstCompanion, 2 },
        { "an older writer's file with a companion of a session it has not", "olderfirst.exp", &bothCompanion, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string companion = CExportFile::CompanionPath(dir.File(c.file));
        const Bytes kept = Files::Size(companion) >= 0 ? FileOf(companion) : Bytes();
        WriteBytes(companion, *c.companion);
        CExportFile in;
        ASSERT_TRUE(in.Read(dir.File(c.file))) << in.Error();
        EXPECT_EQ(in.EcgRecordCount(), c.records);
        if (c.records == 0)
            EXPECT_EQ(in.EcgNotice(),
                companion + " does not hold the raw records written with " + dir.File(c.file)
                    + "; the sessions are read without raw records.");
        else
            EXPECT_EQ(in.EcgNotice(), "");
        if (kept.empty())
            std::remove(companion.c_str());
        else
            WriteBytes(companion, kept);
    }
    for (const std::string& name : Entries(dir.Path()))
        EXPECT_EQ(name.rfind("zel-", 0), std::string::npos) << name << ": no temporary left";
}

// A companion that the export file's header says was written with it, and that cannot be
// opened (missing, a FIFO, a folder, a link to a device, a file the user may not read), is
// said at the read with its cause; the sessions are read, without raw records. With the
// companion in place, for a file written without raw records, and for an older writer's
// file (whose header says nothing of a companion), nothing is said of a missing one.
TEST_F(ExportFileTest, ACompanionTheFileSaysWasWrittenThatCannotBeOpenedIsSaidWithTheCause)
{
    const Fixture f = MakeFixture();
    CExportFile out(db, &ecg);
    const std::string path = dir.File("visit.exp");
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, path)) << out.Error();
    const std::string companion = CExportFile::CompanionPath(path);
    const Bytes written = FileOf(companion);
    const auto putBack = [&] {
        std::error_code gone;
        std::filesystem::remove(companion, gone);
        WriteBytes(companion, written);
    };
    const struct {
        const char* what;
        std::function<void()> make;
        std::string why; // empty: read whole, nothing said
        bool ownUser = false;
    } cases[] = {
        { "in place", [] {}, "" },
        { "missing", [&] { std::remove(companion.c_str()); }, "No such file or directory" },
        { "a FIFO", [&] { ASSERT_EQ(std::remove(companion.c_str()) | mkfifo(companion.c_str(), 0600), 0); },
            "it is a FIFO (named pipe), not a file" },
        { "a folder", [&] { ASSERT_EQ(std::remove(companion.c_str()) | mkdir(companion.c_str(), 0700), 0); },
            "it is a folder, not a file" },
        { "a link to /dev/zero",
            [&] { ASSERT_EQ(std::remove(companion.c_str()) | symlink("/dev/zero", companion.c_str()), 0); },
            "it is a device, not a file" },
        { "a file the user may not read", [&] { ASSERT_EQ(chmod(companion.c_str(), 0), 0); }, "Permission denied",
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putBack();
        c.make();
        CExportFile in, again;
        BOOL read = FALSE;
        {
            // A file of mode 0 is one of the user's own that the user may not read.
            std::optional<AsNobody> own;
            if (c.ownUser)
                own.emplace(dir.Path());
            read = in.Read(path);
            // The same by the companion's read alone.
            again.Read(path);
            again.ReadEcg(path);
        }
        ASSERT_TRUE(read) << in.Error();
        EXPECT_EQ(again.EcgNotice(), in.EcgNotice());
        EXPECT_EQ(in.Sessions.size(), 2u);
        if (c.why.empty()) {
            EXPECT_EQ(in.EcgNotice(), "");
            EXPECT_EQ(in.EcgRecordCount(), 3u);
            continue;
        }
        EXPECT_EQ(in.EcgNotice(),
            "The raw records written with " + path + " cannot be read from " + companion + ": " + c.why
                + "; the sessions are read without raw records.");
        EXPECT_TRUE(in.EcgOf.empty());
        EXPECT_TRUE(in.EcgPath().empty());
    }
    putBack();

    // Nothing is said of a missing companion the file does not claim.
    Bytes unmarked = Unpacked(path);
    std::fill(unmarked.begin() + 292, unmarked.begin() + 292 + 48, 0);
    PackImage("older.exp", unmarked);
    ecg.DeleteClientECG(f.client);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("none.exp"))) << out.Error();
    for (const char* name : { "older.exp", "none.exp" }) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Files::Size(CExportFile::CompanionPath(dir.File(name))), -1);
        CExportFile in;
        ASSERT_TRUE(in.Read(dir.File(name))) << in.Error();
        EXPECT_EQ(in.EcgNotice(), "");
        EXPECT_EQ(in.Sessions.size(), 2u);
    }
}

TEST_F(ExportFileTest, TheCompanionTakesItsNameFromTheFileNameAndAnOlderOneGoesWhenThereIsNone)
{
    struct Name {
        const char* path;
        const char* companion;
    };
    const Name names[] = {
        { "/d/visit.exp", "/d/visitecg.ex_" },
        { "/d/VISIT.EXP", "" },
        { "/d/visit.exp.bak", "/d/visitecg.ex_" },
        { "/d/a.exp.exp", "/d/aecg.ex_" },
        { "/d/old.exports/visit", "" },
        { "/d/old.exp/visit.exp", "/d/old.exp/visitecg.ex_" },
        { "visit.exp", "visitecg.ex_" },
    };
    for (const Name& n : names)
        EXPECT_EQ(CExportFile::CompanionPath(n.path), n.companion) << n.path;

    const Fixture f = MakeFixture();
    // A folder's ".exp" puts nothing beside the folder.
    ASSERT_EQ(mkdir(dir.File("old.exp").c_str(), 0700), 0);
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("old.exp/visit")));
    EXPECT_EQ(Entries(dir.File("old.exp")), std::set<std::string> { "visit" });
    EXPECT_TRUE(out.strEcgFileName.empty());
    EXPECT_EQ(Files::Size(dir.File("oldecg.ex_")), -1);

    // Written again without raw records: the older companion is removed, not read back.
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("visit.exp")));
    ASSERT_GT(Files::Size(dir.File("visitecg.ex_")), 0);
    ecg.DeleteClientECG(f.client);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("visit.exp")));
    EXPECT_EQ(Files::Size(dir.File("visitecg.ex_")), -1);
    EXPECT_TRUE(out.strEcgFilePath.empty());
    CExportFile in;
    ASSERT_TRUE(in.Read(dir.File("visit.exp")));
    EXPECT_TRUE(in.EcgOf.empty());

    // A missing client or protocol writes nothing and says so.
    EXPECT_FALSE(out.Write(f.client + 100, f.protocol, f.sessions, dir.File("none.exp")));
    EXPECT_FALSE(out.Error().empty());
    EXPECT_FALSE(out.Write(f.client, f.protocol + 100, f.sessions, dir.File("none.exp")));
    EXPECT_EQ(Files::Size(dir.File("none.exp")), -1);
    EXPECT_TRUE(out.strFileName.empty());
}

// A companion of a sample or two cannot shrink when packed; it is written all the same
// and read back, by this reader and by any that unpacks to the header's length.
TEST_F(ExportFileTest, ACompanionTooSmallToShrinkStillTravels)
{
    const int client = NewClient("Small", "Sample", "ss");
    const int protocol = NewProtocol("Tiny", 4);
    // Session 300, trial 3, one sample: bytes that zlib makes 28 of 24.
    ASSERT_TRUE(db->dbDVX->Exec("INSERT OR REPLACE INTO sqlite_sequence (name, seq) VALUES ('Session', 299)"));
    const int session = NewSession(client, protocol, COleDateTime(2024, 2, 3, 4, 5, 6));
    ASSERT_EQ(session, 300);
    AddTrial(client, protocol, session, 3, Series({ 800.0f }), {}, {}, COleDateTime(2024, 2, 3, 4, 5, 6));
    EcgSampleArray one(1);
    one[0].value = 633.59718f;
    one[0].beat = 167.234576f;
    one[0].state = 1;
    ASSERT_GT(ecg.SaveECG(client, session, protocol, 3, one), 0);
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(client, protocol, { session }, dir.File("tiny.exp"))) << out.Error();
    EXPECT_EQ(out.strEcgFileName, "tinyecg.ex_");
    const Bytes packed = FileOf(dir.File("tinyecg.ex_"));
    ASSERT_GT(packed.size(), 12u);
    EXPECT_GT(packed.size() - 12, 24u) << "the stream is longer than the 24 bytes it holds";
    EXPECT_EQ(BlockReader(packed).U32(8), 24u);
    CExportFile in;
    ASSERT_TRUE(in.Read(dir.File("tiny.exp")));
    ASSERT_EQ(in.EcgRecordCount(), 1u);
    const std::vector<RawRecord> raw = RawRecordsOf(in);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_TRUE(SameSamples(raw[0].samples, one));
    // The packer itself keeps refusing such data where nothing asks otherwise.
    WriteBytes(dir.File("tiny.img"), Bytes(packed.begin(), packed.begin() + 12));
    CZelZip zip;
    ASSERT_EQ(zip.Unpack(dir.File("tinyecg.ex_"), dir.File("tiny.img")), 0);
    EXPECT_EQ(zip.Pack(dir.File("tiny.img"), dir.File("again.zel")), Z_BUF_ERROR);
}

TEST_F(ExportFileTest, AnExportOnADiskThatFillsUpLeavesTheOlderFilesAsTheyWere)
{
    const Fixture f = MakeFixture();
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("visit.exp")));
    const Bytes oldExport = FileOf(dir.File("visit.exp"));
    const Bytes oldCompanion = FileOf(dir.File("visitecg.ex_"));
    // Raw records of about 3 MB, which do not fit under the limit.
    EcgSampleArray big(250000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i].value = static_cast<float>((i * 7919) % 10007);
    ASSERT_GT(ecg.SaveECG(f.client, f.sessions[0], f.protocol, 1, big), 0);
    const std::set<std::string> before = Entries(dir.Path());
    const std::string folder = dir.Path();
    const int result = WithFileSizeLimit(1024 * 1024, [&] {
        CFFDbase own;
        own.SetPath(folder + "/zel.mdb");
        CECGDatabase ownEcg;
        ownEcg.SetPath(folder + "/zelecg.mdb");
        if (!own.Open())
            return 2;
        CExportFile child(&own, &ownEcg);
        return child.Write(f.client, f.protocol, f.sessions, folder + "/visit.exp") ? 0 : 1;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(FileOf(dir.File("visit.exp")), oldExport);
    EXPECT_EQ(FileOf(dir.File("visitecg.ex_")), oldCompanion);
    EXPECT_EQ(Entries(dir.Path()), before) << "no temporary left";
}

TEST_F(ExportFileTest, StreamsTakeWhatTheFilesGetAndADeviceThatFailsSaysWhyOnce)
{
    const Fixture f = MakeFixture();
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("visit.exp"))) << out.Error();
    const Bytes file = FileOf(dir.File("visit.exp"));
    const Bytes companion = FileOf(dir.File("visitecg.ex_"));
    MemoryDevice packed, packedEcg;
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, packed.Out(), packedEcg.Out(), "visit.exp"))
        << out.Error();
    EXPECT_EQ(out.strFileName, "visit.exp");
    EXPECT_EQ(out.strEcgFileName, "visitecg.ex_");
    EXPECT_TRUE(out.strFilePath.empty() && out.strEcgFilePath.empty());
    // The header's mark holds no time: the bytes are the files' own.
    EXPECT_EQ(packed.Bytes(), std::string(file.begin(), file.end()));
    EXPECT_EQ(packedEcg.Bytes(), std::string(companion.begin(), companion.end()));

    for (const int part : { 0, 1, 2 }) {
        SCOPED_TRACE(part);
        MemoryDevice failing, ecgSink;
        failing.FailAfter(file.size() * part / 3);
        EXPECT_FALSE(out.Write(f.client, f.protocol, f.sessions, failing.Out(), ecgSink.Out(), "visit.exp"));
        EXPECT_EQ(out.Error(), "visit.exp: input/output error");
        MemoryDevice sink, failingEcg;
        failingEcg.FailAfter(companion.size() * part / 3);
        EXPECT_FALSE(out.Write(f.client, f.protocol, f.sessions, sink.Out(), failingEcg.Out(), "visit.exp"));
        EXPECT_EQ(out.Error(), "visitecg.ex_: input/output error");
        EXPECT_TRUE(out.strFileName.empty() && out.strEcgFileName.empty());
    }
    EXPECT_EQ(FileOf(dir.File("visit.exp")), file);
    EXPECT_EQ(FileOf(dir.File("visitecg.ex_")), companion);

    // Read back from streams as from the files.
    CExportFile fromFiles, fromStreams;
    ASSERT_TRUE(fromFiles.Read(dir.File("visit.exp"))) << fromFiles.Error();
    MemoryDevice in(packed.Bytes()), ecgIn(packedEcg.Bytes());
    ASSERT_TRUE(fromStreams.Read(in.In(), &ecgIn.In(), "visit.exp")) << fromStreams.Error();
    ASSERT_EQ(fromStreams.Sessions.size(), 2u);
    EXPECT_EQ(Values(fromStreams.Sessions[0].Trials[0].Ibi), Values(fromFiles.Sessions[0].Trials[0].Ibi));
    ASSERT_EQ(fromStreams.EcgRecordCount(), 3u);
    {
        MemoryDevice ecgAgain(packedEcg.Bytes());
        const std::vector<RawRecord> streamed = RawRecordsOf(fromStreams, &ecgAgain.In());
        const std::vector<RawRecord> filed = RawRecordsOf(fromFiles);
        ASSERT_EQ(streamed.size(), 3u);
        ASSERT_EQ(filed.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(SameSamples(streamed[i].samples, filed[i].samples)) << i;
    }
    for (const int part : { 0, 1, 2 }) {
        SCOPED_TRACE(part);
        MemoryDevice failing(packed.Bytes()), ecgWhole(packedEcg.Bytes());
        failing.FailAfter(file.size() * part / 3);
        EXPECT_FALSE(fromStreams.Read(failing.In(), &ecgWhole.In(), "visit.exp"));
        EXPECT_EQ(fromStreams.Error(), "Cannot read visit.exp: input/output error");
        EXPECT_TRUE(fromStreams.Sessions.empty() && fromStreams.EcgOf.empty());
        // A companion that cannot be read leaves the raw records out, the file reads.
        MemoryDevice whole(packed.Bytes()), ecgFailing(packedEcg.Bytes());
        ecgFailing.FailAfter(companion.size() * part / 3);
        EXPECT_TRUE(fromStreams.Read(whole.In(), &ecgFailing.In(), "visit.exp")) << fromStreams.Error();
        EXPECT_EQ(fromStreams.Sessions.size(), 2u);
        EXPECT_TRUE(fromStreams.EcgOf.empty());
    }
}

TEST_F(ExportFileTest, ACancelledExportOrReadLeavesNothing)
{
    const Fixture f = MakeFixture();
    CExportFile out(db, &ecg);
    // A session once for the file and once for its companion, then the two packings, each
    // showing its own share (per mille of the file) before the job's steps come back.
    RecordingProgress whole;
    ASSERT_TRUE(out.Write(f.client, f.protocol, { f.sessions[1] }, dir.File("visit.exp"), &whole));
    EXPECT_EQ(whole.ranges, (std::vector<int> { 4, 1000, 4, 1000, 4 }));
    EXPECT_EQ(whole.positions, (std::vector<int> { 1, 2, 1000, 2, 3, 1000, 3, 4 }));
    ASSERT_TRUE(out.Write(f.client, f.protocol, f.sessions, dir.File("visit.exp"), &whole));
    const Bytes file = FileOf(dir.File("visit.exp"));
    const Bytes companion = FileOf(dir.File("visitecg.ex_"));
    const std::set<std::string> before = Entries(dir.Path());

    // Asked to stop before any of the steps or after the last: nothing changes.
    for (int at = 0; at <= 4; ++at) {
        SCOPED_TRACE(at);
        RecordingProgress cancelling(at);
        EXPECT_FALSE(out.Write(f.client, f.protocol, { f.sessions[1] }, dir.File("visit.exp"), &cancelling));
        EXPECT_EQ(out.Error(), "Cancelled.");
        EXPECT_TRUE(out.strFileName.empty() && out.strFilePath.empty());
        EXPECT_EQ(FileOf(dir.File("visit.exp")), file);
        EXPECT_EQ(FileOf(dir.File("visitecg.ex_")), companion);
        EXPECT_EQ(Entries(dir.Path()), before) << "no temporary left";
    }
    // The companion alone: its session, then its packing.
    for (int at = 0; at <= 2; ++at) {
        SCOPED_TRACE(at);
        RecordingProgress cancelling(at);
        EXPECT_FALSE(out.WriteEcg(f.client, f.protocol, { f.sessions[1] }, dir.File("visit.exp"), &cancelling));
        EXPECT_EQ(out.Error(), "Cancelled.");
        EXPECT_EQ(FileOf(dir.File("visitecg.ex_")), companion);
        EXPECT_EQ(Entries(dir.Path()), before) << "no temporary left";
    }

    CExportFile in;
    RecordingProgress cancelled(0);
    EXPECT_FALSE(in.Read(dir.File("visit.exp"), &cancelled));
    EXPECT_EQ(in.Error(), "Cancelled.");
    EXPECT_TRUE(in.Sessions.empty() && in.Protocol.Trials.empty());
    RecordingProgress reading;
    ASSERT_TRUE(in.Read(dir.File("visit.exp"), &reading)) << in.Error();
    EXPECT_FALSE(reading.positions.empty());
    EXPECT_EQ(in.Sessions.size(), 2u);
    EXPECT_EQ(Entries(dir.Path()), before) << "no temporary left";
}

TEST_F(ExportFileTest, WrittenInOneInstallationReadInAnother)
{
    const int client = NewClient("Round", "Trip", "rt");
    const int protocol = NewProtocol("Five minutes", 3);
    std::vector<int32_t> sessions;
    for (int s = 0; s < 3; ++s) {
        const int session = NewSession(client, protocol, COleDateTime(2024, 6, 1 + s, 9, 0, 0));
        sessions.push_back(session);
        for (int t = 0; t < 3; ++t) {
            CCheckedArray<float> ibi, gsr;
            for (int i = 0; i < 300; ++i)
                ibi.Add(800.0f + static_cast<float>((i * 37 + s * 11 + t) % 120));
            for (int i = 0; i < 600; ++i)
                gsr.Add(2.0f + static_cast<float>(i % 50) * 0.01f);
            AddTrial(client, protocol, session, t, ibi, gsr, {}, COleDateTime(2024, 6, 1 + s, 9, 5 * t + 1, 0));
            ASSERT_GT(ecg.SaveECG(client, session, protocol, t, Samples(75000, static_cast<float>(s * 10 + t))), 0);
        }
    }
    const std::string shared = dir.File("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(client, protocol, sessions, shared + "/rt.exp")) << out.Error();

    CProtocolRecord protocolRecord;
    ASSERT_TRUE(db->GetProtocol(protocol, &protocolRecord));
    std::vector<std::vector<CTrialData>> stored(sessions.size());
    TrialRowState read;
    for (size_t s = 0; s < sessions.size(); ++s)
        ASSERT_TRUE(db->LoadExportTrials(client, sessions[s], stored[s], read));

    // The other installation: its own working folder, no database of the first.
    TempFolder other;
    CExportFile in;
    ASSERT_TRUE(in.Read(shared + "/rt.exp")) << in.Error();
    EXPECT_EQ(in.Client.LastName, "Round");
    EXPECT_EQ(in.Client.ClientId, "rt");
    EXPECT_EQ(in.Protocol.Name, "Five minutes");
    ASSERT_EQ(in.Protocol.Trials.size(), protocolRecord.Trials.size());
    for (size_t t = 0; t < protocolRecord.Trials.size(); ++t)
        EXPECT_EQ(TrialBlock::ToBlob({ in.Protocol.Trials[t] }), TrialBlock::ToBlob({ protocolRecord.Trials[t] }));
    ASSERT_EQ(in.Sessions.size(), sessions.size());
    for (size_t s = 0; s < sessions.size(); ++s) {
        const ExportSessionEntry& e = in.Sessions[s];
        EXPECT_EQ(e.Record.SessionRecID, sessions[s]);
        ASSERT_EQ(e.Trials.size(), stored[s].size());
        for (size_t t = 0; t < e.Trials.size(); ++t) {
            EXPECT_EQ(Values(e.Trials[t].Ibi), Values(stored[s][t].Ibi));
            EXPECT_EQ(Values(e.Trials[t].Gsr), Values(stored[s][t].Gsr));
            EXPECT_EQ(e.Trials[t].Start, stored[s][t].Start);
            EXPECT_EQ(e.Trials[t].fDuration, stored[s][t].fDuration);
        }
    }
    ASSERT_EQ(in.EcgRecordCount(), 9u);
    const std::vector<RawRecord> raw = RawRecordsOf(in);
    ASSERT_EQ(raw.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EcgSampleArray original;
        ecg.GetECG(ecg.FindECG(client, protocol, raw[i].session, raw[i].trial), original);
        EXPECT_TRUE(SameSamples(raw[i].samples, original)) << i;
    }
    EXPECT_TRUE(Entries(other.Path()).empty()) << "the reader leaves nothing in its working folder";
}

TEST(ExportFileReader, AFileOfZerosIsReadInLittleMemoryAndOneClaimingMoreThanItCanHoldIsRefusedFirst)
{
    TempFolder dir;
    // 256 MiB of zeros but for a client's last name and the pool's byte count: no trial,
    // a pool of nearly all of it.
    constexpr uint64_t kImage = 256ull << 20;
    constexpr uint32_t kPoolBytes = static_cast<uint32_t>(kImage - ExportHeader::kSize - 4);
    WriteText("zeros.img", "");
    ASSERT_EQ(truncate("zeros.img", static_cast<off_t>(kImage)), 0);
    {
        Bytes count(4);
        BlockWriter(count).PutU32(0, kPoolBytes);
        std::FILE* f = std::fopen("zeros.img", "r+b");
        ASSERT_TRUE(f);
        ASSERT_EQ(fseeko(f, 104, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite("Zero", 1, 4, f), 4u);
        ASSERT_EQ(fseeko(f, ExportHeader::kSize, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(count.data(), 1, 4, f), 4u);
        ASSERT_EQ(std::fclose(f), 0);
    }
    CZelZip zip;
    ASSERT_EQ(zip.Pack("zeros.img", "zeros.exp"), Z_OK) << zip.Error();
    std::remove("zeros.img");
    ASSERT_LT(Files::Size("zeros.exp"), 1024 * 1024);

    PeakMemory peak;
    peak.Reset();
    CExportFile in;
    ASSERT_TRUE(in.Read("zeros.exp")) << in.Error();
    EXPECT_TRUE(in.Sessions.empty());
    EXPECT_LT(peak.PeakMB(), 64.0) << "the pool of 256 MB is never held whole";
    EXPECT_EQ(Entries("."), (std::set<std::string> { "zeros.exp" })) << "no temporary left";

    // The same file claiming 4 GiB: refused where not one byte could be written, so
    // before anything was.
    Bytes claims = FileOf("zeros.exp");
    BlockWriter(claims).PutU32(8, 0xFFFFFFFF);
    WriteBytes("claims.exp", claims);
    EXPECT_EQ(WithFileSizeLimit(1,
                  [] {
                      CExportFile reader;
                      return !reader.Read("claims.exp")
                          && reader.Error().find("claims.exp unpacks to 4294967295 bytes; its ") != std::string::npos;
                  }),
        1);
    EXPECT_FALSE(in.Read("claims.exp"));
    EXPECT_NE(in.Error().find("cannot hold more than"), std::string::npos) << in.Error();
    EXPECT_EQ(Entries("."), (std::set<std::string> { "zeros.exp", "claims.exp" })) << "no temporary left";
}

// A file whose header names no client, no protocol and no session is refused, and its
// unpacking stops once the header is in, however much more its packed file holds; a
// header naming any one of them is read.
TEST(ExportFileReader, AFileHoldingNoClientProtocolOrSessionIsRefusedOnceItsHeaderIsIn)
{
    TempFolder dir;
    struct Case {
        const char* what;
        uint64_t size; // of the unpacked image, zeros but for `put`
        std::function<void(Bytes&)> put;
        bool refused;
    };
    const auto text = [](size_t at, const char* t) {
        return [=](Bytes& image) { BlockWriter(image).PutText(at, 20, t, false); };
    };
    const Case cases[] = {
        { "a header of zeros and a pool count", ExportHeader::kSize + 4, {}, true },
        { "512 MiB of zeros", 512ull << 20, {}, true },
        { "only control characters and blanks", ExportHeader::kSize + 4, text(104, "\x01 \x7f"), true },
        { "a last name", ExportHeader::kSize + 4, text(104, "Lee"), false },
        { "a first name", ExportHeader::kSize + 4, text(64, "Al"), false },
        { "an alias", ExportHeader::kSize + 4, text(44, "L1"), false },
        { "a protocol name", ExportHeader::kSize + 4, text(2336, "Rest"), false },
        { "a trial definition", ExportHeader::kSize + 332 + 4,
            [](Bytes& image) { BlockWriter(image).PutI32(2508, 1); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image's start as given, the rest a hole of zeros.
        Bytes head(std::min<uint64_t>(c.size, ExportHeader::kSize + 4), 0);
        if (c.put)
            c.put(head);
        WriteBytes("image", head);
        ASSERT_EQ(truncate("image", static_cast<off_t>(c.size)), 0);
        CZelZip zip;
        ASSERT_EQ(zip.Pack("image", "zero.exp"), Z_OK) << zip.Error();
        std::remove("image");
        RecordingProgress progress;
        CExportFile in;
        if (c.refused) {
            EXPECT_FALSE(in.Read("zero.exp", &progress));
            EXPECT_EQ(in.Error(), "The file holds no client, no protocol and no session.");
            EXPECT_TRUE(progress.positions.empty()) << "stopped within the first piece of " << Files::Size("zero.exp");
        } else {
            EXPECT_TRUE(in.Read("zero.exp", &progress)) << in.Error();
            EXPECT_TRUE(in.Sessions.empty());
        }
        std::remove("zero.exp");
        EXPECT_TRUE(Entries(".").empty()) << "no temporary left";
    }
}

// A hostile file costs no more memory than it is large: trials that all claim the same
// values of the pool, and a companion of raw-record blocks without samples.
TEST(ExportFileReader, SharedValuesAndEmptyRawRecordsMakeNoMemoryBeyondTheFile)
{
    TempFolder dir;
    constexpr int32_t kSession = 7;
    constexpr uint32_t kValues = 250000; // 1 MB of pool
    constexpr int32_t kTrials = 200;     // each claiming all of it: 200 MB
    auto image = [&](int32_t trials) {
        Bytes header(ExportHeader::kSize, 0);
        BlockWriter(header).PutI32(2512, 1);
        StreamWriter w;
        w.Raw(header.data(), header.size());
        w.I32(trials);
        w.I32(kSession);
        w.I32(1);
        w.I32(1);
        w.F64(45000.0);
        w.I32(0);
        for (int32_t i = 0; i < trials; ++i) {
            w.F64(45000.0);
            w.I32(0);
            w.F32(300.0f);
            w.I32(0);
            w.I32(0);
            w.I32(static_cast<int32_t>(kValues)); // intervals
            w.I32(0);
            w.I32(0);
            w.I32(0);
            w.I32(0); // from the pool's first value
        }
        w.U32(kValues * 4);
        for (uint32_t i = 0; i < kValues; ++i)
            w.F32(800.0f);
        return w.data;
    };
    auto pack = [](const Bytes& data, const std::string& name) {
        WriteBytes("image", data);
        CZelZip zip;
        ASSERT_EQ(zip.Pack("image", name, nullptr), Z_OK) << zip.Error();
        std::remove("image");
    };
    pack(image(1), "one.exp");
    CExportFile in;
    ASSERT_TRUE(in.Read("one.exp")) << in.Error();
    ASSERT_EQ(in.Sessions.size(), 1u);
    EXPECT_EQ(in.Sessions[0].Trials[0].Ibi.GetSize(), static_cast<int>(kValues));

    // 2 million blocks of 12 bytes, each a record without samples of the file's session.
    StreamWriter blocks;
    for (int i = 0; i < 2000000; ++i) {
        blocks.U32(kSession);
        blocks.U32(0);
        blocks.U32(0);
    }
    pack(blocks.data, "oneecg.ex_");
    blocks.data = {};
    PeakMemory peak;
    peak.Reset();
    ASSERT_TRUE(in.Read("one.exp")) << in.Error();
    EXPECT_LT(peak.PeakMB(), 32.0) << "24 MB of empty blocks";
    EXPECT_TRUE(in.EcgOf.empty());
    EXPECT_EQ(in.Sessions.size(), 1u);

    pack(image(kTrials), "shared.exp");
    peak.Reset();
    EXPECT_FALSE(in.Read("shared.exp"));
    EXPECT_EQ(in.Error(), "The trials claim more values than the value pool holds.");
    EXPECT_LT(peak.PeakMB(), 32.0);
    EXPECT_TRUE(in.Sessions.empty());
}

TEST(ExportBirthday, TheYearHasFourDigitsAndOlderFormsStillRead)
{
    struct Case {
        const char* locale;
        const char* written;
    };
    const Case cases[] = {
        { "C", "5 Mar 1962" },
        { "en_US", "3/5/1962" },
        { "de_DE", "05.03.1962" },
        { "en_GB", "05/03/1962" },
        { "ja_JP", "1962/03/05" },
    };
    const COleDateTime birthday(1962, 3, 5, 0, 0, 0);
    for (const Case& c : cases) {
        const QLocale locale(c.locale);
        EXPECT_EQ(ExportBirthdayText(birthday, locale), c.written) << c.locale;
        EXPECT_EQ(ExportBirthdayFromText(c.written, locale), birthday) << c.locale;
        EXPECT_EQ(ExportBirthdayFromText("1962-03-05", locale), birthday) << c.locale;
    }
    // An older writer's two-digit year, in its locale.
    EXPECT_EQ(ExportBirthdayFromText("3/5/62", QLocale("en_US")), birthday);
    EXPECT_EQ(ExportBirthdayFromText("05.03.62", QLocale("de_DE")), birthday);
    // A form of another locale, or none: an invalid birthday.
    EXPECT_FALSE(ExportBirthdayFromText("05.03.1962", QLocale("ja_JP")).IsValid());
    EXPECT_FALSE(ExportBirthdayFromText("", QLocale("en_US")).IsValid());
    COleDateTime none;
    none.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(ExportBirthdayText(none, QLocale("en_US")), "");
}
