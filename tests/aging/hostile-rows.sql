-- Rows with values PostgreSQL holds and a careless client does not: union-ed
-- into the report's view after aging-fixture.sql, under the partner
-- "Hostile SA" and document numbers H1 to H4 (every rate 1):
--   H1 issued at 'infinity', 9999999999999999.99 (the largest numeric(18,2)),
--      all of it 31-60 days overdue;
--   H2 issued at '-infinity', 9999999999999999.99, 0.01 open, 61-90 days;
--   H3 issued on 24 November 4714 BC, -9999999999999993.98 open, 31-60
--      days: with H1 the bucket comes to 6.01, which a double makes 6;
--   H4 an amount of 1.50 with an open NaN, 1-30 days.
alter view view_rest_mon_com_ps_rl rename to view_rest_mon_com_ps_rl_documents;

create view view_rest_mon_com_ps_rl as
select * from view_rest_mon_com_ps_rl_documents
union all
select h.id_doc, 'Hostile SA'::varchar(100), true, 'FCT'::varchar(7), 'factura'::varchar(15),
       h.nr_doc::varchar(15), h.data_doc, date '2024-05-01', 'LEI'::varchar(3), 1::numeric(12, 6),
       1::numeric, 1::numeric, h.val_mon::numeric(18, 2), h.rest, 0::numeric, 45,
       0::numeric, h.d1_30, h.d31_60, h.d61_90, 0::numeric, 0::numeric, 0::numeric, 0::numeric,
       0::numeric, null::varchar(25), null::varchar(50), null::varchar(25), null::varchar(7),
       null::varchar(25), null::varchar(100), 'ana'::varchar(100), null::varchar(20),
       null::varchar(3), null::varchar(30), null::varchar(20), false
from (values
    (-1::bigint, 'H1', date 'infinity', 9999999999999999.99, 9999999999999999.99::numeric,
     0::numeric, 9999999999999999.99::numeric, 0::numeric),
    (-2, 'H2', date '-infinity', 9999999999999999.99, 0.01, 0, 0, 0.01),
    (-3, 'H3', date '4714-11-24 BC', -9999999999999993.98, -9999999999999993.98, 0,
     -9999999999999993.98, 0),
    (-4, 'H4', date '2024-06-01', 1.50, 'NaN', 'NaN', 0, 0)
) as h (id_doc, nr_doc, data_doc, val_mon, rest, d1_30, d31_60, d61_90);

grant select on view_rest_mon_com_ps_rl to vek;
