#include "sqlite_disk.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace testing_support {

namespace {

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs slowVfs;
sqlite3_io_methods slowMethods;
std::atomic<std::chrono::microseconds> syncCost{std::chrono::microseconds(0)};
std::atomic<int> writeFault{SQLITE_OK};

// A file of the slow system: the real file lives right behind it.
struct SlowFile {
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<SlowFile*>(file)->real(); }

int slowSync(sqlite3_file* file, int flags)
{
    const int done = real(file)->pMethods->xSync(real(file), flags);
    std::this_thread::sleep_for(syncCost.load());
    return done;
}

// Every other method goes to the real file unchanged.
int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    if (const int fault = writeFault.load(); fault != SQLITE_OK) return fault;
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int truncate(sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); }
int fileSize(sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); }
int lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int reserved(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int control(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int characteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int shmMap(sqlite3_file* f, int i, int n, int e, void volatile** p)
{
    return real(f)->pMethods->xShmMap(real(f), i, n, e, p);
}
int shmLock(sqlite3_file* f, int o, int n, int l) { return real(f)->pMethods->xShmLock(real(f), o, n, l); }
void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int shmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* slow = reinterpret_cast<SlowFile*>(file);
    slow->base.pMethods = nullptr;
    const int opened = realVfs->xOpen(realVfs, name, slow->real(), flags, outFlags);
    if (slow->real()->pMethods) slow->base.pMethods = &slowMethods;
    return opened;
}

// Makes the file system SQLite's default, once.
void install()
{
    if (realVfs) return;
    realVfs = sqlite3_vfs_find(nullptr);
    slowVfs = *realVfs;
    slowVfs.zName = "test-disk";
    slowVfs.szOsFile = int(sizeof(SlowFile)) + realVfs->szOsFile;
    slowVfs.xOpen = open;
    slowMethods = sqlite3_io_methods{3,         close,     read,     write,           truncate, slowSync,
                                     fileSize,  lock,      unlock,   reserved,        control,  sectorSize,
                                     characteristics, shmMap, shmLock, shmBarrier, shmUnmap, fetch,
                                     unfetch};
    sqlite3_vfs_register(&slowVfs, 1);
}

}  // namespace

void slowDownSqliteSyncs(std::chrono::microseconds cost)
{
    syncCost = cost;
    install();
}

void failSqliteWrites(int code)
{
    writeFault = code;
    install();
}

}  // namespace testing_support
