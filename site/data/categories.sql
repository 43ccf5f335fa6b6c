-- The categories of the sample site's categories.asp: a tree kept as rows
-- that name their parent. `make run` builds site/data/categories.db from
-- this file; a parent always comes before its children.
CREATE TABLE categories (
  id INTEGER PRIMARY KEY,
  parent_id INTEGER REFERENCES categories (id),
  name TEXT NOT NULL
);
INSERT INTO categories (id, parent_id, name) VALUES
  (1, NULL, 'Garden'),
  (2, 1, 'Trees'),
  (3, 2, 'Fruit trees'),
  (4, 2, 'Conifers'),
  (5, 1, 'Shrubs'),
  (6, 1, 'Tools'),
  (7, 6, 'Pruning shears'),
  (8, 6, 'Spades and forks'),
  (9, NULL, 'Kitchen'),
  (10, 9, 'Preserves'),
  (11, 9, 'Herbs'),
  (12, 11, 'Basil'),
  (13, 11, 'Thyme');
