#pragma once
// The program folder: the base of every file the program keeps beside itself.

#include <QString>
#include <QStringList>

class QSaveFile;

// The folder of the running program with a trailing separator. The environment variable
// TESSARIN_HOME, when set and not empty, names the folder instead (tests use a private one).
QString GetModuleFolder();

// Changes the folder that GetModuleFolder returns for the rest of the process (tests, and
// programs that are not the executable in its own folder). An empty path restores the default.
void SetModuleFolderOverride(const QString& folder);

// The per-user private folder for lock files and instance sockets (mode 0700, not in a
// world-writable folder): $XDG_RUNTIME_DIR/tolvane-tessarin, else ~/.cache/tolvane-tessarin/run.
QString GetUserRuntimeFolder();

// The per-user private folder below the system's temporary folder (mode 0700), for the
// temporary files of the program. Created on demand; ends with a separator.
QString GetPrivateTempFolder();

// A folder of this run of the program alone, inside the private temporary folder: what a run
// writes there under fixed names (the chart pictures of a save, whose numbers are the same for
// every run) never meets what another run of the program writes at the same time. Made on
// first use under a name no other run has, removed with its files when the program ends; ends
// with a separator.
QString GetRunTempFolder();

// True for a name from outside (a server name from add.bin, a report name from a schedule)
// that stays inside its folder when it becomes a file name: not empty, no "/" or "\\", not
// "." or "..", no NUL.
bool IsPlainFileName(const QString& name);

// Where letter case does not count in names, as on Windows: the entries of the folder whose
// names equal the name without regard to case, in name order; and the one the name stands for,
// the name itself when it exists, else the first of those (empty when there is none).
QStringList EntriesNamedAlike(const QString& folder, const QString& name);
QString FindEntryIgnoringCase(const QString& folder, const QString& name);

// Creates the folder and its parents; false when it cannot be created.
bool EnsureFolder(const QString& folder, bool privateMode = false);

// What the program keeps in its folder (settings, the registry file, schedules, logs, caches,
// databases) is its user's alone, whatever the umask: the file or folder at `path` gets mode
// 0600 (a folder 0700), and where it lies below the program folder so does every folder
// between the two. Symbolic links are neither followed nor changed, nor is what belongs to
// someone else. False when a mode could not be set.
bool KeepOwnerOnly(const QString& path);

// Ends a QSaveFile: the bytes its buffer still holds are written first and checked, as
// commit() alone lets a failure of that last write pass (a full disk would leave an empty or
// short file under the final name and report success). False, with the final name left as it
// was, when any write failed; errno then says why.
bool CommitWhole(QSaveFile& file);

// Writes the whole file for its owner alone (mode 0600) through a temporary file and a rename,
// so that a failure leaves the old file as it was; false when it could not be written.
bool WritePrivateFile(const QString& path, const QByteArray& bytes);
