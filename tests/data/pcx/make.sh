#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Rebuilds the PCX fixtures from their PNG sources with ImageMagick and netpbm, so the
# kit's reader is checked against files written by other tools.
set -eu
cd "$(dirname "$0")"
IM=/usr/bin/convert
# Sources: 13 by 7 (an odd width, so lines are padded), with few colours so no tool has to
# reduce them.
$IM -size 13x7 xc:white +antialias -fill black -draw "rectangle 0,0 5,3" -draw "point 12,6" -draw "line 7,0 12,5" -type TrueColor png24:mono.png
$IM -size 13x7 xc:"#2040c0" +antialias -fill '#f0a020' -draw "rectangle 3,1 9,5" -type TrueColor png24:duo.png
$IM -size 4x4 xc: -fx "(i+4*j)/15" -channel G -fx "(15-i-4*j)/15" -channel B -fx "(i*7+j*3)%16/15" +channel \
    -sample 13x7! -type TrueColor png24:colours16.png
$IM -size 13x7 xc: -fx "i/12" -channel G -fx "j/6" -channel B -fx "(i+j)%5/4" +channel -type TrueColor png24:truecolour.png

$IM mono.png ppm:- | ppmtopcx > mono1.pcx 2>/dev/null
$IM duo.png ppm:- | ppmtopcx > duo1.pcx 2>/dev/null
$IM colours16.png ppm:- | ppmtopcx > planar4.pcx 2>/dev/null
$IM colours16.png ppm:- | ppmtopcx -packed > packed4.pcx 2>/dev/null
$IM colours16.png ppm:- | ppmtopcx -8bit > netpbm8.pcx 2>/dev/null
$IM colours16.png -type Palette magick8.pcx
$IM colours16.png -type Palette -compress None magick8raw.pcx
$IM truecolour.png -type TrueColor magick24.pcx
$IM truecolour.png -type TrueColor -compress None magick24raw.pcx
$IM truecolour.png ppm:- | ppmtopcx -24bit > netpbm24.pcx 2>/dev/null
