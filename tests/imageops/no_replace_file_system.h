#pragma once
// For tests: lets this process see a file system that offers neither
// renameat2(RENAME_NOREPLACE) nor hard links (some network shares, FAT
// cards). While it is on, renameat2 fails with EINVAL and linkat with EPERM,
// as such file systems answer; the test executable's own definitions of both
// stand in for the C library's.

void simulate_no_rename_noreplace_nor_links(bool on);

// How many calls were refused since this process started.
int refused_no_replace_calls();
