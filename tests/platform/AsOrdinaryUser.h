// Root reads and writes any file whatever its mode and owner. While one of
// these lives, the calling thread goes by modes and owners as any other
// user does (its file-permission capabilities are off); without root it
// changes nothing.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

class AsOrdinaryUser {
public:
    AsOrdinaryUser() { Set(false); }
    ~AsOrdinaryUser() { Set(true); }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    static void Set(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return;
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            __user_cap_data_struct& word = data[capability / 32];
            const unsigned bit = 1u << (capability % 32);
            word.effective = on ? word.effective | (word.permitted & bit) : word.effective & ~bit;
        }
        syscall(SYS_capset, &header, data);
    }
};
