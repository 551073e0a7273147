/*
 * Opens the file once and sets both attributes through that descriptor, comment first. The first
 * failure is reported and ends the loop, so a publisher is never written without its comment.
 */
#define _GNU_SOURCE
#include "file-properties/Attrix.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/xattr.h>
#include <unistd.h>

static void Report(const char* text)
{
    fprintf(stderr, "%s\n", text);
}

static int Unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

void AX_WriteProperties(const char* path, const char* appName, const char* comment)
{
    if (!path)
        return;
    const int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        Report("Failed StgOpenStorageEx");
        return;
    }
    /* A null text is stored as an empty value. */
    const char* values[2] = {comment ? comment : "", appName ? appName : ""};
    const char* names[2] = {"user.xdg.comment", "user.xdg.publisher"};
    for (int i = 0; i < 2; ++i) {
        if (fsetxattr(fd, names[i], values[i], strlen(values[i]), 0) != 0) {
            /* Lack of support shows at the first attribute, which then gets the same message as a
               failed open. */
            Report(i == 0 && Unsupported(errno) ? "Failed StgOpenStorageEx" : "Failed IPropertyStorage::WriteMultiple");
            break;
        }
    }
    close(fd);
}
