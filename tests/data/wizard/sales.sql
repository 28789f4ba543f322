-- A small sales table for trying the report wizard by hand:
--   sqlite3 sales.db < tests/data/wizard/sales.sql
-- Rows are stored by region, so a list grouped by region reads them in order.
CREATE TABLE sales (region TEXT, product TEXT, quantity INTEGER, amount REAL);
BEGIN;
INSERT INTO sales VALUES ('华东', '钢笔', 5, 62.50);
INSERT INTO sales VALUES ('华东', '笔记本', 12, 96.00);
INSERT INTO sales VALUES ('华东', '文件夹', 19, 85.50);
INSERT INTO sales VALUES ('华东', '计算器', 26, 1716.00);
INSERT INTO sales VALUES ('华东', '笔记本', 33, 264.00);
INSERT INTO sales VALUES ('华东', '文件夹', 40, 180.00);
INSERT INTO sales VALUES ('华东', '计算器', 7, 462.00);
INSERT INTO sales VALUES ('华东', '钢笔', 14, 175.00);
INSERT INTO sales VALUES ('华北', '钢笔', 21, 262.50);
INSERT INTO sales VALUES ('华北', '笔记本', 28, 224.00);
INSERT INTO sales VALUES ('华北', '文件夹', 35, 157.50);
INSERT INTO sales VALUES ('华北', '计算器', 42, 2772.00);
INSERT INTO sales VALUES ('华北', '笔记本', 9, 72.00);
INSERT INTO sales VALUES ('华北', '文件夹', 16, 72.00);
INSERT INTO sales VALUES ('华北', '计算器', 23, 1518.00);
INSERT INTO sales VALUES ('华北', '钢笔', 30, 375.00);
INSERT INTO sales VALUES ('华南', '钢笔', 37, 462.50);
INSERT INTO sales VALUES ('华南', '笔记本', 44, 352.00);
INSERT INTO sales VALUES ('华南', '文件夹', 11, 49.50);
INSERT INTO sales VALUES ('华南', '计算器', 18, 1188.00);
INSERT INTO sales VALUES ('华南', '笔记本', 25, 200.00);
INSERT INTO sales VALUES ('华南', '文件夹', 32, 144.00);
INSERT INTO sales VALUES ('华南', '计算器', 39, 2574.00);
INSERT INTO sales VALUES ('华南', '钢笔', 6, 75.00);
COMMIT;
