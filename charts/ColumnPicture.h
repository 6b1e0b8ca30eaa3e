#pragma once

// The chart column as one picture in a file: the whole column, not only what
// a scroll box shows of it.

#include <QByteArray>

#include <cstddef>
#include <string>
#include <vector>

#include "chart_math/PictureType.h"

class QCustomPlot;

// Writes `charts` one under another, in the given order from the top, each
// at its own current width and height and with its current view, as the
// type that the name's suffix asks for (PictureTypeOf):
//  - .png: an image as wide as the widest chart and as high as all of them
//    together, on white;
//  - .svg: the same as a drawing whose lines and text stay vectors;
//  - .pdf: one page of exactly the column's size, at the screen's dots per
//    inch, so that a chart and its text have the proportions they have on
//    screen. A tall column fitted to A4 would shrink its text out of reading;
//    a viewer or a document that takes the picture scales it as it wants.
// Text is sized at the charts' own dots per inch in every type.
//
// A line goes in as the chart draws it on screen: its reduced polyline
// (TChartLine::PixelLine), a few points per pixel column however many samples
// it has, so a vector file grows with the charts' width, not the signal.
//
// The picture is made whole in memory first and the file is then written as
// the signal files are (WriteTextFile): an existing file is replaced only once
// the new one is complete, and a failure leaves it as it was. Throws Failure:
// kUnknownPictureType before drawing; kOutOfMemory when no image of the
// column's size can be had; the file messages ("Invalid filename" for a
// missing folder, "File access denied", "I/O error 112" for a full disk).
// Throws std::bad_alloc before drawing unless ColumnPictureMemoryNeed is
// there (EnsureHeadroom).
//
// `fileName` is the file's name as bytes, as the system takes it: a name
// from a dialog comes as QFile::encodeName of it, one from a command line as
// it is. A QString on the way would turn bytes that are not UTF-8 into
// U+FFFD and write, or replace, another file.
void WriteColumnPicture(const std::vector<QCustomPlot*>& charts, const std::string& fileName);

// The bytes of that picture of `charts` as `type`, made in memory, with the
// same failures but the file's.
QByteArray ColumnPictureBytes(const std::vector<QCustomPlot*>& charts, TPictureType type);

// The most memory a picture of a column `width` x `height` pixels takes to
// make as `type`: the image, its encoded bytes and their growing buffer, and
// for a PDF document the writer's own buffers.
std::size_t ColumnPictureMemoryNeed(TPictureType type, int width, int height);
