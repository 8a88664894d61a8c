#pragma once
// A database in the working folder with one protocol, "Baseline": start-up then has no
// reminder that one is needed.
#include "database/FFDbase.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

inline void StoreOneProtocol()
{
    CFFDbase db;
    db.SetPath(Files::WorkingFolder() + "/zel.mdb");
    ASSERT_TRUE(db.Open());
    CProtocolRecord protocol;
    protocol.Name = "Baseline";
    ASSERT_TRUE(db.AddProtocol(&protocol));
}
