#pragma once
// Loading shared libraries (dlopen/dlsym).
//
// Code is loaded only by absolute path, from the folder of the running
// executable: a relative name would be searched for in places a user may
// write to. Open refuses relative paths.

#include <filesystem>
#include <string>

namespace platform {

class DynLib {
public:
    DynLib() = default;
    ~DynLib();  // closes the library
    DynLib(DynLib&& other) noexcept;
    DynLib& operator=(DynLib&& other) noexcept;
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    // Loads the library at absolutePath (every symbol resolved now, none made
    // global), closing one held before. False with Error() set on failure.
    bool Open(const std::filesystem::path& absolutePath);
    // Unloads the library; nothing when none is open.
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // The address of an exported symbol, nullptr with Error() set when the
    // library does not export it (or none is open).
    void* Symbol(const char* name);
    // The symbol as a function pointer of type F.
    template <typename F>
    F Function(const char* name) {
        return reinterpret_cast<F>(Symbol(name));
    }

    // The reason of the last failure of Open or Symbol.
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The file of the loaded library or program that holds `address` (a function
// or object of that module); empty when the address belongs to none. A library
// finds the files it ships with beside itself this way.
std::filesystem::path ModuleFileOf(const void* address);

}  // namespace platform
