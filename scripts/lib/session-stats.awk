# What a recording looks like, measured as the real recordings were: per frame the room (the
# median pixel), the hottest pixel, the warm pixels (more than 4 degrees above the median),
# their centre (row, col from the top-left, 0 to 7), the height and width of the warm area,
# whether it touches an edge or the bottom row. Prints one table row per input file, headed by
# the variable `label` ("SESSION SHAPE"). Frame files: 64 comma-separated values a line.
function sort(a, n,    i, j, v) {
  for (i = 2; i <= n; i++) {
    v = a[i]
    for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]
    a[j + 1] = v
  }
}
function median(a, n) { sort(a, n); return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
function flush(    mr, mc, sr, sc) {
  if (!frames) return
  mr = sum_r / framed; mc = sum_c / framed
  sr = sqrt(sq_r / framed - mr * mr); sc = sqrt(sq_c / framed - mc * mc)
  printf "| %s | %d | %.1f–%.1f | %.1f | %.1f–%.1f | %d [%d–%d] | %.1f ± %.1f, %.1f ± %.1f | %d × %d | %d %% | %d %% |\n",
         label, frames / hold, room_lo, room_hi, cool / frames, hot_lo, hot_hi,
         median(warms, frames), warm_lo, warm_hi, mr, sr, mc, sc,
         median(heights, framed), median(widths, framed),
         100 * edge / frames + 0.5, 100 * bottom / frames + 0.5
}
BEGIN { FS = ","; if (!hold) hold = 10 }
FNR == 1 { flush(); frames = framed = sum_r = sum_c = sq_r = sq_c = edge = bottom = cool = 0
           split("", warms); split("", heights); split("", widths); if (!label) label = FILENAME }
/^#/ || NF < 64 { next }
{
  for (i = 1; i <= 64; i++) { v[i] = $i + 0; s[i] = v[i] }
  m = median(s, 64); hottest = s[64]; cool += s[1]
  frames++
  if (frames == 1 || m < room_lo) room_lo = m
  if (frames == 1 || m > room_hi) room_hi = m
  if (frames == 1 || hottest < hot_lo) hot_lo = hottest
  if (frames == 1 || hottest > hot_hi) hot_hi = hottest
  n = 0; r0 = c0 = 8; r1 = c1 = -1; sr = sc = 0
  for (i = 1; i <= 64; i++) {
    if (v[i] <= m + 4) continue
    r = int((i - 1) / 8); c = (i - 1) % 8
    n++; sr += r; sc += c
    if (r < r0) r0 = r; if (r > r1) r1 = r; if (c < c0) c0 = c; if (c > c1) c1 = c
  }
  warms[frames] = n
  if (frames == 1 || n < warm_lo) warm_lo = n
  if (frames == 1 || n > warm_hi) warm_hi = n
  if (n) {
    framed++
    sum_r += sr / n; sum_c += sc / n; sq_r += (sr / n) ^ 2; sq_c += (sc / n) ^ 2
    heights[framed] = r1 - r0 + 1; widths[framed] = c1 - c0 + 1
    edge += r0 == 0 || r1 == 7 || c0 == 0 || c1 == 7
    bottom += r1 == 7
  }
}
END { flush() }
