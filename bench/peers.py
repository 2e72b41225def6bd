#!/usr/bin/env python3
"""vellaro-convert's work done by a data-frame tool a user might pick instead (bench/peers.sh).

    python3 bench/peers.py pandas|polars|duckdb INPUT...
    python3 bench/peers.py duckdb-script INPUT...   the SQL that the duckdb command is given
    python3 bench/peers.py version pandas|polars|duckdb

Each INPUT is a ticker file: a header line, then tab-separated lines of name, date, time
(HHMM), price with a decimal comma and volume, with CR LF line ends. Its ticks go, in file
order, into 5-minute bars (open the first price, high, low, close the last, volume summed)
written to INPUT's name with the extension .PEER.tx2, as vellaro-convert -p 5 --last-bar
writes INPUT.tx2; all the inputs are converted by this one process.

It is the same work, not the same bytes. Bars here are clock minutes [09:15, 09:20) stamped
with their end, as vellaro-convert's are from the fourth bar of the bench's files on (their
first tick is at 09:00); the converter counts its first bars from the first tick, lets the
rounding of a bar's end decide whether a tick on it joins, lets its bar ends lag behind the
ticks after a gap and stamps the last bar with its last tick's time. The DuckDB output has
LF line ends. Each tool reads and groups in its own way (pandas' C reader, a lazy Polars
query, a DuckDB table); the bars, about a hundred a day, are too few for their writing to
count, and pandas and Polars share the few lines that write them.
"""

import sys

PERIOD = 5
HEADER = "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n"


def output_of(path, peer):
    stem = path[:-4] if path.endswith(".txt") else path
    return f"{stem}.{peer}.tx2"


def price(value):
    return f"{value:.4f}".replace(".", ",")


def write_bars(path, bars):  # rows of bar number, name, date, open, high, low, close, volume
    with open(path, "w", newline="") as out:
        out.write(HEADER)
        for bar, name, date, open_, high, low, close, volume in bars:
            end = (bar + 1) * PERIOD % 1440
            out.write(f"{name}\t{date}\t{end // 60:02d}{end % 60:02d}00\t{price(open_)}\t"
                      f"{price(high)}\t{price(low)}\t{price(close)}\t{int(volume)}\r\n")


def pandas_bars(paths):
    import pandas as pd

    for path in paths:
        # Categories: the name and the date repeat on every line; as Python strings they
        # took a quarter more memory and nearly twice as long to group.
        ticks = pd.read_csv(path, sep="\t", decimal=",",
                            dtype={"ticker": "category", "date": "category"})
        minute = ticks["time"] // 100 * 60 + ticks["time"] % 100
        bars = ticks.groupby((minute // PERIOD).rename("bar"), sort=False).agg(
            ticker=("ticker", "last"), date=("date", "last"), open=("price", "first"),
            high=("price", "max"), low=("price", "min"), close=("price", "last"),
            volume=("volume", "sum"))
        write_bars(output_of(path, "pandas"),
                   zip(bars.index, *(bars[column] for column in bars.columns)))


def polars_bars(paths):  # Polars 1.0 or later (decimal_comma, schema_overrides)
    import polars as pl

    minute = pl.col("time") // 100 * 60 + pl.col("time") % 100
    for path in paths:
        bars = (pl.scan_csv(path, separator="\t", decimal_comma=True,
                            schema_overrides={"ticker": pl.Utf8, "date": pl.Utf8,
                                              "time": pl.Int32, "price": pl.Float64,
                                              "volume": pl.Int64})
                .group_by((minute // PERIOD).alias("bar"), maintain_order=True)
                .agg(pl.col("ticker").last(), pl.col("date").last(),
                     pl.col("price").first().alias("open"), pl.col("price").max().alias("high"),
                     pl.col("price").min().alias("low"), pl.col("price").last().alias("close"),
                     pl.col("volume").sum())
                .collect())
        write_bars(output_of(path, "polars"), bars.iter_rows())


def sql_text(value):
    return "'" + value.replace("'", "''") + "'"


# A table's rowid is its insertion order, which DuckDB keeps as the file's: the open and
# the close are the prices of the lowest and highest rowid of their bar.
def duckdb_statements(paths):
    for path in paths:
        yield f"""CREATE OR REPLACE TEMP TABLE ticks AS SELECT * FROM read_csv({sql_text(path)},
            delim = '\t', header = true, decimal_separator = ',',
            columns = {{'ticker': 'VARCHAR', 'date': 'VARCHAR', 'time': 'INTEGER',
                       'price': 'DOUBLE', 'volume': 'BIGINT'}})"""
        yield f"""COPY (
            WITH bars AS (
                SELECT ("time" // 100 * 60 + "time" % 100) // {PERIOD} AS bar,
                       min(rowid) AS first_row, arg_max(ticker, rowid) AS ticker_name,
                       arg_max("date", rowid) AS trade_date,
                       arg_min(price, rowid) AS first_price,
                       max(price) AS high_price, min(price) AS low_price,
                       arg_max(price, rowid) AS last_price, sum(volume) AS volume_sum
                FROM ticks GROUP BY bar)
            SELECT ticker_name AS "ticker", trade_date AS "date----",
                   printf('%02d%02d00', (bar + 1) * {PERIOD} % 1440 // 60,
                          (bar + 1) * {PERIOD} % 60) AS "time--",
                   replace(printf('%.4f', first_price), '.', ',') AS "open",
                   replace(printf('%.4f', high_price), '.', ',') AS "high",
                   replace(printf('%.4f', low_price), '.', ',') AS "low",
                   replace(printf('%.4f', last_price), '.', ',') AS "close",
                   volume_sum AS "vol"
            FROM bars ORDER BY first_row
        ) TO {sql_text(output_of(path, "duckdb"))} (FORMAT csv, HEADER, DELIMITER '\t')"""


def duckdb_bars(paths):
    import duckdb

    connection = duckdb.connect()
    for statement in duckdb_statements(paths):
        connection.execute(statement)


def duckdb_script(paths):
    for statement in duckdb_statements(paths):
        print(statement + ";")


def version(peer):
    module = __import__(peer)
    print(module.__version__)


RUNS = {"pandas": pandas_bars, "polars": polars_bars, "duckdb": duckdb_bars,
        "duckdb-script": duckdb_script}

if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "version":
        version(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] in RUNS:
        RUNS[sys.argv[1]](sys.argv[2:])
    else:
        sys.exit(__doc__.split("\n\n")[1])
