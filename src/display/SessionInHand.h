#pragma once
// The session in hand, which the screens and reports show (the application's session
// data), read from the database.
class CFFDbase;

// Loads the session into the application's session data (nothing without one), placed for
// the screen that is up, with the rewrite-time option; the application's update intervals
// and row format are those the rows leave.
void LoadSessionInHand(CFFDbase& database, int clientRecId, int sessionRecId);
