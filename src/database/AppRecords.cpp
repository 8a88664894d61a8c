// The application object's pass-throughs to the database facade, here so that every
// library above the database can use them.
#include "context/ZelApp.h"
#include "database/FFDbase.h"

BOOL CZelApp::GetClient(int id, CClientRecord& record)
{
    return Database && Database->GetClient(id, &record) ? TRUE : FALSE;
}

BOOL CZelApp::UpdateClient(int id, CClientRecord& record)
{
    return Database && Database->UpdateClient(id, &record) ? TRUE : FALSE;
}

int CZelApp::AddClient(int id, CClientRecord& record)
{
    return Database ? Database->AddClient(static_cast<WORD>(id), &record) : 0;
}
