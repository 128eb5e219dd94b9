#pragma once
// The design text: the textual encoding of a streamed form.
//
//     object Form1: TForm1
//       Caption = 'It'#39's here'
//       Font.Style = [fsBold]
//       object ListBox1: TListBox
//         Items.Strings = (
//           'a'
//           'b')
//         Columns = <
//           item
//             Width = 20
//           end>
//       end
//     end
//
// The writer produces the layout the component streaming system writes: two blanks of indent per
// level, strings cut into pieces of at most 64 characters joined by " +" at the ends of lines,
// hexadecimal data in lines of 64 digits, the closing ")", "}" and ">" right after the last item,
// CR LF after every line. Reading what the writer wrote and writing it again gives the same bytes.
//
// The text is 8-bit (one byte a character, as the server keeps it); characters a string cannot
// hold in 8 bits travel as #codes.

#include "platform/designer/formstream.h"

#include <QByteArray>

// Reads the design text's first block. Raises EFormStreamError naming the line and what was
// expected for malformed text, a nesting deeper than 256 levels or trailing text after the
// block's "end".
FormObject readFormText(const QByteArray &text);
// The tree as design text.
QByteArray writeFormText(const FormObject &root);
// One value as the writer writes it after "Name = ", for a property at the given level.
QByteArray writeFormValue(const FormValue &value, int level);

// Reads a whole design text that may hold several top-level blocks (a component clipboard).
std::vector<FormObject> readFormTextBlocks(const QByteArray &text);
