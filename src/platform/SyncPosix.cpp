// The project's own synchronisation objects for systems other than Windows, with
// the semantics of their Win32 counterparts. One lock guards every object; the
// library's objects are few and rarely contended.
#include "Clock.h"
#include "ProcessState.h"
#include "Sync.h"
#include "TextConversion.h"
#include "ThreadState.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Platform {
namespace {

enum class ObjectKind { Event, Mutex, Semaphore };

// One record serves all three kinds, and just the fields of its own kind have meaning. The fields
// are read and changed under kernelLock.
struct KernelObject {
    ObjectKind kind;
    // Empty for an unnamed object, and for one whose name a reset has taken away.
    std::string name;
    // Counts open handles, one for a mutex's current ownership, and one for each wait in progress.
    // The object is deleted when it reaches 0.
    int references = 0;
    // Event
    bool manualReset = false;
    bool signaled = false;
    // Mutex
    DWORD owner = 0;
    unsigned recursion = 0;
    // Set when the owning thread ends; the next successful wait reports and clears it.
    bool abandoned = false;
    // Semaphore
    LONG count = 0;
    LONG maximum = 0;
};

// A HANDLE is the address of this entry, not of the object, so two handles to one object can be
// closed independently.
struct HandleEntry {
    KernelObject* object;
};

std::mutex& kernelLock() {
    // Not recursive: the helpers below that expect the lock to be held must not take it again.
    static std::mutex lock;
    return lock;
}

std::condition_variable& kernelChanged() {
    // Shared by all objects, so changes use notify_all; waking a single thread might pick one that
    // waits for a different object.
    static std::condition_variable changed;
    return changed;
}

std::set<HandleEntry*>& liveHandles() {
    static std::set<HandleEntry*> handles;
    return handles;
}

// The pointers here hold no reference; releaseReference removes the entry before the object goes
// away.
std::map<std::string, KernelObject*>& namedObjects() {
    static std::map<std::string, KernelObject*> objects;
    return objects;
}

// The caller holds the lock and must not touch the object afterwards unless it knows of another
// reference.
void releaseReference(KernelObject* object) {
    if (--object->references > 0) {
        return;
    }
    if (!object->name.empty()) {
        namedObjects().erase(object->name);
    }
    delete object;
}

// At load the namespace is empty. A reset frees every name; an object whose
// handles are still open stays usable through them but can no longer be opened.
void forgetNames() {
    std::lock_guard<std::mutex> guard(kernelLock());
    for (auto& named : namedObjects()) {
        // Without this, the old object's last release would erase the entry of a newer object
        // created under the same name.
        named.second->name.clear();
    }
    namedObjects().clear();
}

// Exists for its initialiser, which registers the reset at load.
const bool namesRegistered = RegisterProcessStateReset(&forgetNames);

// Mutexes owned by the current thread; ending the thread abandons them.
struct OwnedMutexes {
    std::vector<KernelObject*> mutexes;
    ~OwnedMutexes() {
        std::lock_guard<std::mutex> guard(kernelLock());
        for (KernelObject* mutex : mutexes) {
            mutex->owner = 0;
            mutex->recursion = 0;
            mutex->abandoned = true;
            // Drops the reference from takeMutex, which kept the mutex valid even if its handles
            // were closed. It may delete the mutex, so it comes last.
            releaseReference(mutex);
        }
        kernelChanged().notify_all();
    }
};

OwnedMutexes& ownedMutexes() {
    thread_local OwnedMutexes owned;
    return owned;
}

HANDLE newHandle(KernelObject* object) {
    auto* entry = new HandleEntry{object};
    object->references++;
    liveHandles().insert(entry);
    return entry;
}

KernelObject* lookUp(HANDLE handle) {
    auto* entry = static_cast<HandleEntry*>(handle);
    // The address is looked up before it is dereferenced, so a closed or foreign handle is refused
    // without reading its memory.
    if (liveHandles().count(entry) == 0) {
        return nullptr;
    }
    return entry->object;
}

// Creates a new object or opens the existing one of the same name (caller holds the lock).
HANDLE createObject(ObjectKind kind, LPCSTR name, bool& created, KernelObject*& object) {
    created = false;
    if (name != nullptr && *name != '\0') {
        auto found = namedObjects().find(name);
        if (found != namedObjects().end()) {
            // The kinds share one namespace: a mutex cannot take the name of an existing event.
            if (found->second->kind != kind) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            object = found->second;
            // The handle is valid; this code tells the caller that the object was opened, not
            // created.
            SetLastError(ERROR_ALREADY_EXISTS);
            return newHandle(object);
        }
    }
    object = new KernelObject{};
    object->kind = kind;
    if (name != nullptr && *name != '\0') {
        object->name = name;
        namedObjects()[object->name] = object;
    }
    created = true;
    // Clears an older error that could be mistaken for ERROR_ALREADY_EXISTS.
    SetLastError(ERROR_SUCCESS);
    return newHandle(object);
}

void takeMutex(KernelObject* mutex, DWORD thread) {
    // Only the first level takes a reference and an entry in the thread's list. Two waits by one
    // thread give recursion 2 but one added reference, and need two ReleaseMutex calls.
    if (mutex->recursion++ == 0) {
        mutex->owner = thread;
        mutex->references++;
        ownedMutexes().mutexes.push_back(mutex);
    }
}

// Tries to satisfy a wait at once (caller holds the lock).
bool tryAcquire(KernelObject* object, DWORD& result) {
    switch (object->kind) {
    case ObjectKind::Event:
        if (!object->signaled) {
            return false;
        }
        if (!object->manualReset) {
            // An auto-reset event lets one waiter through. If one SetEvent wakes two threads, the
            // first clears the flag and the second goes back to waiting.
            object->signaled = false;
        }
        result = WAIT_OBJECT_0;
        return true;
    case ObjectKind::Mutex: {
        DWORD thread = GetCurrentThreadId();
        if (object->owner != 0 && object->owner != thread) {
            return false;
        }
        takeMutex(object, thread);
        // WAIT_ABANDONED still grants ownership; it warns that the state the mutex protects may be
        // half changed.
        result = object->abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
        object->abandoned = false;
        return true;
    }
    case ObjectKind::Semaphore:
        if (object->count <= 0) {
            return false;
        }
        object->count--;
        result = WAIT_OBJECT_0;
        return true;
    }
    return false;
}

} // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    section->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    delete static_cast<std::recursive_mutex*>(section->impl);
    section->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->impl)->lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    return static_cast<std::recursive_mutex*>(section->impl)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->impl)->unlock();
}

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR name) {
    std::lock_guard<std::mutex> guard(kernelLock());
    bool created = false;
    KernelObject* object = nullptr;
    HANDLE handle = createObject(ObjectKind::Event, name, created, object);
    // An existing event keeps its mode and state; the arguments apply to a new one only.
    if (created) {
        object->manualReset = manualReset != FALSE;
        object->signaled = initialState != FALSE;
    }
    return handle;
}

HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (name == nullptr) {
        return CreateEventA(attributes, manualReset, initialState, nullptr);
    }
    // The temporary string lives until the call ends, and createObject copies the name.
    return CreateEventA(attributes, manualReset, initialState, WideToNarrow(name).c_str());
}

static BOOL setEventState(HANDLE event, bool signaled) {
    std::lock_guard<std::mutex> guard(kernelLock());
    KernelObject* object = lookUp(event);
    if (object == nullptr || object->kind != ObjectKind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->signaled = signaled;
    // Clearing an event cannot satisfy a wait, so nobody is woken for it.
    if (signaled) {
        kernelChanged().notify_all();
    }
    return TRUE;
}

BOOL SetEvent(HANDLE event) {
    return setEventState(event, true);
}

BOOL ResetEvent(HANDLE event) {
    return setEventState(event, false);
}

HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCSTR name) {
    std::lock_guard<std::mutex> guard(kernelLock());
    bool created = false;
    KernelObject* object = nullptr;
    HANDLE handle = createObject(ObjectKind::Mutex, name, created, object);
    // When the mutex already existed, initialOwner is ignored and the caller must wait for it to
    // gain ownership.
    if (created && initialOwner) {
        takeMutex(object, GetCurrentThreadId());
    }
    return handle;
}

HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCWSTR name) {
    if (name == nullptr) {
        return CreateMutexA(attributes, initialOwner, nullptr);
    }
    return CreateMutexA(attributes, initialOwner, WideToNarrow(name).c_str());
}

BOOL ReleaseMutex(HANDLE mutex) {
    std::lock_guard<std::mutex> guard(kernelLock());
    KernelObject* object = lookUp(mutex);
    if (object == nullptr || object->kind != ObjectKind::Mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->owner != GetCurrentThreadId() || object->recursion == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Inner releases merely count down; the last one frees the mutex and wakes the waiters.
    if (--object->recursion == 0) {
        object->owner = 0;
        auto& owned = ownedMutexes().mutexes;
        for (auto it = owned.begin(); it != owned.end(); ++it) {
            if (*it == object) {
                owned.erase(it);
                break;
            }
        }
        kernelChanged().notify_all();
        // Returns the reference of ownership. The handle looked up above still holds one, so the
        // object survives this.
        releaseReference(object);
    }
    return TRUE;
}

std::optional<DWORD> MutexOwner(HANDLE mutex) {
    std::lock_guard<std::mutex> guard(kernelLock());
    KernelObject* object = lookUp(mutex);
    if (object == nullptr || object->kind != ObjectKind::Mutex) {
        return std::nullopt;
    }
    return object->owner;
}

HANDLE CreateSemaphoreA(SECURITY_ATTRIBUTES*, LONG initialCount, LONG maximumCount, LPCSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(kernelLock());
    bool created = false;
    KernelObject* object = nullptr;
    HANDLE handle = createObject(ObjectKind::Semaphore, name, created, object);
    if (created) {
        object->count = initialCount;
        object->maximum = maximumCount;
    }
    return handle;
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    std::lock_guard<std::mutex> guard(kernelLock());
    KernelObject* object = lookUp(semaphore);
    if (object == nullptr || object->kind != ObjectKind::Semaphore) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Subtracting from maximum avoids the overflow that count + releaseCount could cause. With
    // maximum 5 and count 3, releasing 2 compares 3 > 3 and passes; releasing 3 compares 3 > 2 and
    // fails, leaving the count unchanged.
    if (releaseCount <= 0 || object->count > object->maximum - releaseCount) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount != nullptr) {
        *previousCount = object->count;
    }
    object->count += releaseCount;
    kernelChanged().notify_all();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    if (milliseconds == 0) {
        // A poll cannot block, so it bypasses the installed clock.
        return NativeWait(object, 0);
    }
    return CurrentClock().Wait(object, milliseconds);
}

DWORD NativeWait(HANDLE handle, DWORD milliseconds) {
    std::unique_lock<std::mutex> guard(kernelLock());
    KernelObject* object = lookUp(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // Keep the object while this thread waits, even if its handle is closed meanwhile.
    object->references++;
    // Fixed once, so wake-ups for other objects do not lengthen the wait: a 50 ms wait woken after
    // 20 ms has 30 ms left. INFINITE does not use it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    DWORD result = WAIT_TIMEOUT;
    // Tried before any waiting, so an available object is taken even with a zero time-out. After a
    // wake-up the loop tests again, since the change may concern another object.
    while (!tryAcquire(object, result)) {
        if (milliseconds == 0) {
            result = WAIT_TIMEOUT;
            break;
        }
        if (milliseconds == INFINITE) {
            kernelChanged().wait(guard);
        } else if (kernelChanged().wait_until(guard, deadline) == std::cv_status::timeout) {
            // The object may have become available just as the time ran out, so one last attempt
            // is made under the lock.
            if (!tryAcquire(object, result)) {
                result = WAIT_TIMEOUT;
            }
            break;
        }
    }
    // May delete the object if its handles were closed during the wait, so it happens while the
    // lock is held.
    releaseReference(object);
    return result;
}

BOOL CloseHandle(HANDLE handle) {
    std::lock_guard<std::mutex> guard(kernelLock());
    auto* entry = static_cast<HandleEntry*>(handle);
    // Erasing doubles as the validity check: a second close finds nothing and fails before the
    // entry is read.
    if (liveHandles().erase(entry) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Runs before the entry is deleted because it reads it. The object itself lives on while other
    // handles, an owner or a waiter refer to it.
    releaseReference(entry->object);
    delete entry;
    return TRUE;
}

DWORD OpenHandleCount() {
    std::lock_guard<std::mutex> guard(kernelLock());
    return static_cast<DWORD>(liveHandles().size());
}

void NativeSleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace Platform
