#pragma once
// The Protocol table (the column Free is not bound).
#include "context/Records.h"
#include "database/ComSet.h"

class CProtocolSet : public CComSet {
public:
    explicit CProtocolSet(CSqlDatabase* database);

    // The protocol of that key; 0 selects every protocol.
    BOOL Requery(int protocol);
    // The protocols whose Name equals the text (regardless of case); the first is current.
    BOOL FindByName(const std::string& name);
    // TRUE when the table holds a row.
    BOOL HasRecords();

    // Trial := the definitions, 332 bytes each; an empty list writes an empty block.
    void SetTrials(const std::vector<CTrialDefinition>& trials);
    // The record's list := one definition per whole 332 bytes of Trial.
    BOOL ReadTrials(CProtocolRecord* record) const;

    LongField ProtocolRecID;
    TextField Name;
    TextField Descriptor;
    BinaryField Trial;
    DateField DateCreated;
    DateField DateUpdated;
    LongField Questionary;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};
