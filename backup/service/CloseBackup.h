// The automatic backup when the main menu closes: one call that answers
// whether the program may quit or must stay open.
#pragma once

namespace backup {

class BackupHost;

enum class CloseAnswer {
    Quit,     // go on ending the program, in order
    StayOpen, // the backup failed: the main menu stays open
};

// Between the audit record and the quit request of TForm3.FormClose: offers
// the day's backup into CaleSalvari (only for local data, only when that
// folder takes a file), writes it, and offers the remote copy.
CloseAnswer closeTimeBackup(BackupHost &host);

} // namespace backup
