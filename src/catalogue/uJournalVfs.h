#pragma once
// An SQLite file layer over the system's that gathers the rollback journal's small
// writes (SQLite writes each saved page as three pieces) into few large ones. The
// gathered bytes reach the file before SQLite syncs, reads, truncates or closes the
// journal, so the journal on disk is what SQLite expects whenever it relies on it:
// SQLite syncs the journal before it changes the database file.

// The name to open the catalogue with; registered on first use. Empty when it
// could not be registered (the system's layer is then used as it is).
const char* JournalVfsName();
