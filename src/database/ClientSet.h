#pragma once
// The Client table.
#include "database/ComSet.h"

class CCSet : public CComSet {
public:
    explicit CCSet(CSqlDatabase* database);

    // The client of that key; 0 selects every client.
    BOOL FindByClientRecID(int client);
    // The clients whose first and last names contain the two texts (regardless of case;
    // '%', '_' and '\' in the texts are plain characters).
    BOOL FindByNameParts(const std::string& firstPart, const std::string& lastPart);
    // The clients whose whole alias equals the text (regardless of case).
    BOOL FindByAlias(const std::string& alias);

    LongField ClientRecID;
    TextField DOB;
    BinaryField Settings;
    DateField DateCreated;
    DateField DateUpdated;
    TextField Birthday;
    TextField City;
    TextField ClientId;
    TextField FirstName;
    TextField HomePhone;
    TextField LastName;
    ShortField Marital;
    TextField NoCnildren;
    TextField ParentsName;
    TextField ReferredBy;
    ShortField Sex;
    TextField SpouseName;
    TextField State;
    TextField Street;
    TextField WorkPhone;
    TextField Zip;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};
