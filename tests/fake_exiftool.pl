#!/usr/bin/perl
# A stand-in for "exiftool -stay_open 1 -@ -" used by the bridge's tests.
# FAKE_EXIFTOOL_MODE:
#   slow      answer every request after FAKE_EXIFTOOL_DELAY_MS (default 300) ms
#   split     answer in small pieces, the ready marker split, with CR LF endings
#   exit      end at once, before any request
#   big       answer every request with a value of FAKE_EXIFTOOL_VALUE_BYTES
#             bytes (like a large XMP block)
# After FAKE_EXIFTOOL_ANSWERS (default 0) prompt answers, on the next request:
#   die       end without answering
#   hang      stay silent (and keep reading)
#   wrong_id  answer every request under another id
#   flood     write without end and without a ready marker
# In mode damage, a write request (-overwrite_original_in_place) zeroes the
# first 64 bytes of its file and stays silent, as an ExifTool stopped while it
# wrote the file back; other requests are answered.
# FAKE_EXIFTOOL_DELAY_MS delays every answer in the other modes too.
# Every answer holds "-SourceFile=<the request's last argument>" and
# "-Rating=3".
use strict;
use warnings;
use Time::HiRes qw(usleep);

$| = 1;
my $mode = $ENV{FAKE_EXIFTOOL_MODE} // 'slow';
my $delay_ms = $ENV{FAKE_EXIFTOOL_DELAY_MS} // ($mode eq 'slow' ? 300 : 0);
my $good_answers = $ENV{FAKE_EXIFTOOL_ANSWERS} // 0;
exit 0 if $mode eq 'exit';

my @args;
my $closing = 0;
my $answered = 0;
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
        my @files = grep { $_ ne '' && $_ !~ /^-/ } @args;
        my $file = @files ? $files[-1] : '';
        my $writes = grep { $_ eq '-overwrite_original_in_place' } @args;
        @args = ();
        if ($mode eq 'damage' && $writes) {
            if (open(my $handle, '+<', $file)) {
                binmode $handle;
                print $handle "\0" x 64;
                close $handle;
            }
            next;
        }
        my $misbehave = $mode =~ /^(die|hang|wrong_id|flood)$/ && $answered >= $good_answers;
        ++$answered;
        if ($misbehave) {
            exit 3 if $mode eq 'die';
            next if $mode eq 'hang';
            $id += 1000 if $mode eq 'wrong_id';
            if ($mode eq 'flood') {
                my $block = ('-Junk=' . ('x' x 1023) . "\n") x 1024;
                print $block while 1;
            }
        }
        if ($mode eq 'split') {
            for my $piece ("-SourceFile=$file\r\n-Rat", "ing=3\r\n{rea", "dy$id", "}\r", "\n") {
                print $piece;
                usleep(20_000);
            }
        } else {
            usleep($delay_ms * 1000);
            print "-XMP=", 'x' x ($ENV{FAKE_EXIFTOOL_VALUE_BYTES} // 0), "\n" if $mode eq 'big';
            print "-SourceFile=$file\n-Rating=3\n{ready$id}\n";
        }
        next;
    }
    push @args, $line;
}
