/* Records who produced a file in its extended attributes: user.xdg.comment
   and user.xdg.publisher. Failures go to stderr only. */
#ifndef VELKO_ATTRIX_H
#define VELKO_ATTRIX_H

#ifdef __cplusplus
extern "C" {
#endif

/* path: bytes as the file system takes them. Never creates the file and
   never follows a final symbolic link. */
__attribute__((visibility("default"))) void AX_WriteProperties(const char* path, const char* appName,
                                                               const char* comment);

#ifdef __cplusplus
}
#endif

#endif
