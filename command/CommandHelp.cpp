// The text of --help, as it prints. The ranges it names are the rules'
// (RequestCheck.h), written out in words.
#include "command/CommandLine.h"

// Returns the whole help screen as one fixed string: nothing is computed, no state is read and no
// argument is checked, so each call gives the same text. The caller gets its own std::string and
// decides where it is printed. Because the text is not built from the parser's tables or defaults,
// an option, default or limit changed elsewhere stays unchanged here until it is edited by hand.
// The default order and level of 3, for example, are also the initial values of Order and Level in
// TCliRequest, and the two places have to agree.
std::string UsageText()
{
    // The raw literal prints exactly as laid out: line breaks and leading blanks are output, so
    // the text stays at the left margin, and quotes or backslashes need no escape. It opens right
    // after the parenthesis, so no blank line comes first, and the break before the closing
    // delimiter ends the last line. A closing parenthesis directly followed by a double quote
    // would end it early. The formulas can be checked by numbers: at 8000 Hz and level 3, D1 spans
    // 2000 to 4000 Hz, D3 500 to 1000 and A3 0 to 500; five samples split into 3 of each kind
    // under periodization.
    return R"(Usage: wavelet-cli COMMAND [OPTION]... INPUT [-o OUTPUT]
Decompose a signal with a Daubechies wavelet, rebuild it from a chosen part of
its details, split it into each level's part, tell each level's share of its
energy, or draw its charts.

Commands:
  decompose    write the coefficients as CSV: level,kind,index,position,value;
               with --threshold or --rule (and --noise, --fdr-q, --keep) the
               details as the rule leaves them, levels not kept as 0, the
               approximation as it is
  synthesize   write the rebuilt signal (needs -o): WAV (32-bit float) when
               OUTPUT ends in .wav, FLAC (24-bit) when it ends in .flac, else
               a signal text file
  energy       write each component's share of the energy as CSV:
               component,percent
  components   write each component as a signal of the input's length, the
               parts that add up to it, as CSV: sample,A<L>,D<L>,...,D1
               (sample,time,A<L>,... with a sample rate, time in seconds);
               A<L> is the rebuild from the approximation alone, D<k> the
               rebuild from level k's details alone
  plot         draw the window's charts of the analysis (needs -o): the
               signal, the approximation and the details from the deepest
               level up, one under another, as a PNG image, an SVG drawing
               or a PDF page, told by OUTPUT's suffix (.png, .svg, .pdf);
               with any of --keep, --threshold, --rule, --noise, --fdr-q,
               --wiener-wavelet or --shifts the rebuilt signal is drawn
               over the signal (--keep none for the approximation alone),
               with --components each level's component in place of its
               coefficients, with a sample rate the sample axes in time;
               needs no display

Options:
      --family F        the wavelets: db (Daubechies, the default), sym
                        (symlets, the least asymmetric) or coif (coiflets)
  -n, --order N         wavelet order (default 3): 1 to 10 for db, 2 to 10
                        for sym, 1 to 5 for coif (coifN has 6N taps, the
                        others 2N)
  -l, --level L         decomposition level, 1 to 9 (default 3)
      --mode M          how each level's input goes on past its ends:
                        periodization (the default: it repeats, and a level
                        of m samples splits into ceil(m/2) of each kind), or
                        one of the extensions symmetric (mirrored, the edge
                        sample twice), reflect (mirrored about the edge
                        sample), zero, constant (the edge sample repeated),
                        smooth (the line through the two edge samples),
                        periodic, antisymmetric (symmetric with the sign
                        changed) or antireflect (reflect turned about the
                        edge sample's value), each splitting m samples into
                        (m + F - 1)/2 of each kind, F the filter's taps
      --aligned         decompose: each coefficient's position is the sample
                        its filters centre on, not 2^level * index;
                        plot: level charts draw their points there
  -k, --keep WHICH      synthesize, plot, decompose beside a rule: the
                        details kept: none, all, or a list of levels from 1 to
                        L such as 1,3 (default none; all with --threshold or
                        a rule of its own shrinkage)
  -t, --threshold KIND  synthesize, plot, decompose: hard or soft
                        thresholding of the kept details by a threshold rule
  -r, --rule RULE       synthesize, plot, decompose: how the kept details are
                        denoised, with sigma = median(|D1|)/0.6745 the noise
                        (threshold rules go with --threshold):
                          universal   threshold sigma*sqrt(2 ln n) (default)
                          bayes       threshold per level (BayesShrink)
                          minimax     threshold sigma*(0.3936+0.1829 log2 n)
                          sure        threshold per level (hybrid SureShrink)
                          fdr         threshold per level at false discovery
                                      rate q (--fdr-q)
                          NUMBER      threshold, a positive number in the
                                      units of the unscaled coefficients
                        rules of their own shrinkage (no --threshold):
                          neighcoeff  each detail shrunk by the energy of
                                      it and its two neighbours
                          blockjs     blocks of floor(ln n) details shrunk
                                      together (James-Stein)
                          ebayes      each detail's posterior median under
                                      a prior fitted to its level
                          wiener      two passes: a pilot by all-shift
                                      universal hard thresholding, then each
                                      detail times P^2/(P^2+sigma^2) in a
                                      second wavelet (--wiener-wavelet)
      --noise WHERE     the noise sigma of every rule but a NUMBER: finest
                        (default: from level 1's details, for every level)
                        or each (each level's from its own details, for
                        coloured noise)
      --fdr-q Q         --rule fdr: the false discovery rate, 0 < Q < 1
                        (default 0.05)
      --wiener-wavelet FAMILY ORDER
                        --rule wiener: the second pass's wavelet, two words
                        such as db 4 (default: sym 8); synthesize and plot
                        only, as decompose's wiener works in the analysis'
                        own wavelet
  -s, --shifts K        synthesize, plot: average the rebuilt signal over K
                        shifts of the signal, 1 to 256 (default 1), or all:
                        the 2^L shifts (every rotation of a signal shorter
                        than that), fastest for a length that 2^L divides,
                        slowest for an odd one, rebuilt 2^L times; with
                        all, every rule, Wiener's second pass too, goes
                        through the undecimated transform: each shift's
                        details are denoised as its own analysis's would be
      --rate HZ         the signal's sample rate, from 1e-12 to 1e12, over an
                        audio input's own (not with --time-column): decompose
                        adds each coefficient's time in seconds, energy
                        each component's band in Hz (low_hz,high_hz:
                        D<k> from HZ/2^(k+1) to HZ/2^k, A<L> from 0 to
                        HZ/2^(L+1)), components the time of each sample,
                        plot time axes. An audio input and a time column
                        bring their rate without it
      --components      plot: level charts draw each level's component, a
                        signal of the input's length, not its coefficients
      --undecimated     components, plot --components: each level's
                        component is the mean of its components over every
                        shift of the signal (2^L shifts, all n when n < 2^L),
                        so it does not depend on where the signal starts
      --size WxH        plot: the size of each chart in pixels, 50 to 10000
                        a side (default 800x200); the picture is W wide and
                        as high as all its charts together, at most 200
                        megapixels
      --column C        the table column that becomes the signal, by its name
                        in the header or its number from 1 (digits are a
                        number); reads INPUT as a table whatever its name;
                        needed for a table of several columns
      --time-column C   the table column of the samples' times, by name or
                        number: the sample rate is 1 / the median step, and
                        a step off it (a gap) fails; not with --rate
      --channel N|mix   the audio channel that becomes the signal, from 1
                        (default 1), or mix: the mean of all channels
  -o, --output FILE     where to write; CSV goes to standard output without it
  -h, --help            show this help and exit
  -V, --version         show the version and exit

INPUT is a signal text file (decimal numbers separated by blanks, tabs or line
ends), a table (a name ending in .csv or .tsv, or any file with --column or
--time-column: cells separated by commas, semicolons with decimal commas, or
tabs; lines starting with # are comments; leading lines that are not numbers
are the header, its first line the column names, the rest units), or an audio
file (WAV, FLAC or Ogg/Vorbis, told by its contents), whose first channel
(--channel) becomes the signal, as samples in [-1, 1]. The rebuilt signal is
written one number per line, as the window's Save writes it; with the default
choices the two files are the same byte for byte. Audio is written at the
input's sample rate (a time column's to the nearest whole Hz), 44100 Hz for
any other input; FLAC holds only samples in [-1, 1] and rates up to 655350
Hz; Ogg names (.ogg, .oga, .opus) are refused.

Exit status: 0 on success; 1 when the work fails, with the message the
window's failure box shows and a line that explains it (the file's name and
the plain cause, or the signal's length and the deepest level it allows at
the order; a table's cell that is no number, or a gap in its times, with
its line and column); 2 for a command line that cannot be used, with one line
naming the option, its value and what it takes (for a column or a channel the
input lacks, what it has). Reading that stops before the end of a text file
(a word, the end-of-data mark) adds a note on standard error; a text file
that stops at its first line (a header) can be read as a table with --column.
)";
}
