# A realistic mix of request lines, as a program or a person writes them:
#   awk -v n=LINES -f request_mix.awk
# About 97% well-formed requests in areas 0 to 4, 1.5% area errors and 1%
# malformed lines; the quantities: 20% from a small fixed set, 30% whole
# numbers up to 500, 15% with one decimal, 20% with two, 5% with three, 5%
# large values with two decimals, 2% long decimals of up to 6 places, and
# about 1% each of signs and zeros, odd forms, huge valid values and quantity
# errors. The generator starts at the same value every time, so every
# benchmark run reads the same lines.
BEGIN {
  srand(21)
  split("1 3.4 0.5 12.75 1.01 250 99999.99 32.01 2 10 0.25 1.5 100 7.5 0.01 1000", fixed, " ")
  fixed_count = 16
  split("-2 +3 0.001 0 -0.5 00 0.00 -1 +0.75 0.0", signed, " ")
  signed_count = 10
  split("25e-1 3. .75  4.2 7.5kg 3.4.5 1E2 2.5e+1 4.\r 12,5", odd, " ")
  odd_count = 10
  odd[4] = " 4.2"
  split("", malformed)
  malformed[1] = ""; malformed[2] = "2 ,3.4"; malformed[3] = "2,"; malformed[4] = "abc"
  malformed[5] = "area,quantity"; malformed[6] = "3,nan"; malformed[7] = "0,inf"
  malformed[8] = "2,0x1p3"; malformed[9] = "2;3.4"
  malformed_count = 9
  split("5 6 7 8 9 -1 12 99 -3 10", bad_area, " ")
  bad_area_count = 10
  for (i = 0; i < n; i++) {
    r = rand()
    if (r < 0.01) {
      print malformed[int(rand() * malformed_count) + 1]
      continue
    }
    a = r < 0.025 ? bad_area[int(rand() * bad_area_count) + 1] : int(rand() * 5)
    comma = rand() < 0.05 ? ", " : ","
    q = rand()
    if (q < 0.20) v = fixed[int(rand() * fixed_count) + 1]
    else if (q < 0.50) v = sprintf("%d", int(rand() * 501))
    else if (q < 0.65) v = sprintf("%.1f", rand() * 1000)
    else if (q < 0.85) v = sprintf("%.2f", rand() * 100)
    else if (q < 0.90) v = sprintf("%.3f", rand() * 10)
    else if (q < 0.95) v = sprintf("%.2f", rand() * 1e6)
    else if (q < 0.97) v = sprintf("%.*f", 4 + int(rand() * 3), rand() * 100)
    else if (q < 0.98) v = signed[int(rand() * signed_count) + 1]
    else if (q < 0.99) v = odd[int(rand() * odd_count) + 1]
    else if (q < 0.995) v = sprintf("%d", 1e7 + int(rand() * 1e7))
    else v = rand() < 0.5 ? "30000000" : "1e39"
    printf "%s%s%s\n", a, comma, v
  }
}
