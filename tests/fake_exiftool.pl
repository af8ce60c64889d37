#!/usr/bin/perl
# A stand-in for "exiftool -stay_open 1 -@ -" used by the bridge's tests.
# FAKE_EXIFTOOL_MODE:
#   slow   answer every request after FAKE_EXIFTOOL_DELAY_MS (default 300) ms
#   split  answer in small pieces, the ready marker split, with CR LF endings
#   exit   end at once, before any request
#   die    end on the first request without answering
# Every answer holds "-SourceFile=<the request's last argument>" and
# "-Rating=3".
use strict;
use warnings;
use Time::HiRes qw(usleep);

$| = 1;
my $mode = $ENV{FAKE_EXIFTOOL_MODE} // 'slow';
my $delay_ms = $ENV{FAKE_EXIFTOOL_DELAY_MS} // 300;
exit 0 if $mode eq 'exit';

my @args;
my $closing = 0;
while (my $line = <STDIN>) {
    chomp $line;
    if ($closing) {
        exit 0 if $line eq '0';
        $closing = 0;
    }
    if ($line eq '-stay_open') {
        $closing = 1;
        next;
    }
    if ($line =~ /^-execute(\d*)$/) {
        my $id = $1;
        exit 3 if $mode eq 'die';
        my @files = grep { $_ ne '' && $_ !~ /^-/ } @args;
        my $file = @files ? $files[-1] : '';
        @args = ();
        if ($mode eq 'split') {
            for my $piece ("-SourceFile=$file\r\n-Rat", "ing=3\r\n{rea", "dy$id", "}\r", "\n") {
                print $piece;
                usleep(20_000);
            }
        } else {
            usleep($delay_ms * 1000);
            print "-SourceFile=$file\n-Rating=3\n{ready$id}\n";
        }
        next;
    }
    push @args, $line;
}
