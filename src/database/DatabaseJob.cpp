/*
 * Both constructors end in Take, which either acquires the parts and sets bTaken or leaves a
 * refusal text and holds nothing. Covers and PairAloneOf check that state for the calls given the
 * job. GiveBack empties it from End and again from the destructor, harmlessly, as resetting an
 * empty optional does nothing.
 */
#include "database/DatabaseJob.h"

CDatabaseJob::CDatabaseJob(CFFDbase& database, const char* job, Pair pair)
    : db(database)
    , pName(job)
{
    // Asked before ownMark is made, or the job would find its own mark in hand.
    const bool inHand = CJobInHand::Any();
    if (!inHand)
        ownMark.emplace(job);
    Take(inHand, pair);
}

CDatabaseJob::CDatabaseJob(CFFDbase& database, const CJobInHand& mark, Pair pair)
    : db(database)
    , pName(mark.Job())
{
    Take(!mark.Alone(), pair);
}

void CDatabaseJob::Take(bool inHand, Pair pair)
{
    if (inHand) {
        strRefusal = CJobInHand::Refusal(db.GetPath());
        return;
    }
    if (pair == Pair::Alone) {
        alone.emplace(db, pName, CPairAlone::WithinJob());
        if (!*alone) {
            // Copied out first: the reset destroys the object that holds the text.
            strRefusal = alone->Refusal();
            alone.reset();
            ownMark.reset();
            return;
        }
    }
    // Neither step can throw.
    if (db.dbDVX)
        claim.emplace(*db.dbDVX, pName);
    bTaken = true;
}

CDatabaseJob::~CDatabaseJob()
{
    GiveBack();
}

void CDatabaseJob::GiveBack() noexcept
{
    bTaken = false;
    claim.reset();
    alone.reset();
    ownMark.reset();
}

void CDatabaseJob::End()
{
    GiveBack();
    if (db.dbDVX)
        db.dbDVX->TellUntold();
}

bool CDatabaseJob::Covers(const CFFDbase& database, std::string& why) const
{
    if (!bTaken) {
        why = strRefusal;
        return false;
    }
    // Compared by address, so a second facade on the same file is not covered.
    if (&database != &db) {
        why = "The database " + database.GetPath() + " was not taken for " + pName + ".";
        return false;
    }
    return true;
}

const CPairAlone* CDatabaseJob::PairAloneOf(const CFFDbase& database, std::string& why) const
{
    if (!Covers(database, why))
        return nullptr;
    if (!alone) {
        why = "The database " + database.GetPath() + " was not taken alone for " + pName + ".";
        return nullptr;
    }
    return &*alone;
}
