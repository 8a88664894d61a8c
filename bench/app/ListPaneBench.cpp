// The list pane filled from a database of 5,000 clients: the client list with and
// without the filter, and the protocol list, each refresh reading, sorting, selecting,
// laying out and painting anew.
#include "app/ClientTreeWnd.h"
#include "app/MyListView.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "support/BenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace {

// Times how long the list pane takes to refresh and repaint from a filled database. The first
// benchmark to run builds the database, and the later ones reuse it through a static object. Each
// benchmark then sets the list kind and the filter flags on a pane of its own before its timed
// loop, and reports the number of items shown.
const int kClients = Bench::Sized(5000, 50);
constexpr int kProtocols = 20;

// Clients under shuffled names in mixed case, each tenth with one session.
void FillDatabase(CFFDbase& db)
{
    // One savepoint spans all the inserts, and the commit comes last; an exception on the way
    // leaves before it.
    CSqlSavepoint all(*db.dbDVX);
    std::mt19937 random(7);
    std::vector<int> order(kClients);
    for (int i = 0; i < kClients; ++i)
        order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<int> protocols;
    for (int i = 0; i < kProtocols; ++i) {
        CProtocolRecord p;
        p.Name = "Protocol " + std::to_string(i);
        db.AddProtocol(&p);
        protocols.push_back(p.ProtocolRecID);
    }
    for (int i = 0; i < kClients; ++i) {
        CClientRecord c;
        char name[32];
        // Odd rows get a small c, even rows a capital. The number comes from the shuffled order,
        // so names are unique but not stored in sequence: if order[3] is 42, row 3 becomes
        // client00042.
        std::snprintf(name, sizeof name, i % 2 ? "client%05d" : "Client%05d", order[static_cast<size_t>(i)]);
        c.LastName = name;
        c.FirstName = "First";
        const int id = db.AddClient(0, &c);
        CSessionRecord s;
        // An id of 0 counts as a failure. Sessions go to rows 0, 10, 20 and so on, for which i %
        // 20 is either 0 or 10, so just two of the twenty protocols receive any.
        if (id == 0
            || (i % 10 == 0
                && !db.AddSession(id, protocols[static_cast<size_t>(i) % protocols.size()], &s,
                    COleDateTime(2024, 5, 1, 10, 0, 0), FALSE, theApp.Questionnaire.get())))
            throw std::runtime_error("the clients could not be stored");
    }
    if (!all.Commit())
        throw std::runtime_error("the clients could not be stored");
}

struct Setup {
    Setup()
    {
        theApp.Database.Create();
        theApp.Database->SetPath(Bench::Folder() + "/zel.mdb");
        if (!theApp.Database->Open())
            throw std::runtime_error("the database could not be made");
        FillDatabase(*theApp.Database);
        theApp.Database->GetClient(kClients / 2, &theApp.curClient);
    }
    ~Setup() { theApp.Database.reset(); }
};

void Refresh(benchmark::State& state, int kind, bool filtered)
{
    // Static because the benchmark library may call the function several times while it settles
    // the iteration count; the database is filled once, outside the timed loop.
    static Setup setup;
    CClientTreeWnd pane;
    pane.resize(1280, 700);
    pane.show();
    pane.nListKind = kind;
    theApp.bFilterClients = filtered;
    theApp.bFilterProtocols = 0;
    for (auto _ : state) {
        pane.Refresh();
        // Laid out and painted, as the user sees it.
        QApplication::processEvents();
        benchmark::DoNotOptimize(pane.List().count());
    }
    state.counters["items"] = pane.List().count();
}

void BM_ClientList(benchmark::State& state)
{
    Refresh(state, 0, false);
}
void BM_ClientListFiltered(benchmark::State& state)
{
    Refresh(state, 0, true);
}
void BM_ProtocolList(benchmark::State& state)
{
    Refresh(state, 1, false);
}

BENCHMARK(BM_ClientList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientListFiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtocolList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is built, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "list-pane", [](int& count, char** args) {
        QApplication app(count, args);
        // Comes after the QApplication, which on Unix takes the locale from the environment; this
        // puts the decimal point back for C number formatting.
        std::setlocale(LC_NUMERIC, "C");
        return Bench::RunSpecified();
    });
}
